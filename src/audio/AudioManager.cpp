/*
 * Turns effect requests into playback on a pool of voices and brings the sounds up in stages. The
 * finished effect and hum samples pass through MakeEffectClips, which also begins the music
 * render; Update then carries that render on until the music voice has its clip. A manager that is
 * not updated therefore gets no music. Play and SetHum start no voice until ready is set, while
 * PlayMusic stores its wish for the moment the clip exists.
 */
#include "audio/AudioManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/SoundBank.h"

namespace Orvex::Audio {

using Game::Sfx;

namespace {

// Folds the high half of the tick count into the low half, so both affect the 32-bit seed.
uint32_t ClockSeed() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
}

// Lands exactly on target once it is within maxDelta, so the value cannot swing around it. From
// 0.2 towards 0.5 with maxDelta 0.025 the result is 0.225.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

} // namespace

AudioManager::AudioManager(Platform::IAudio& audio_, const Platform::ISystem& system_, BankBuild build)
    : audio(audio_), system(system_), pitchRandom(ClockSeed()) {
    for (Platform::SourceId& v : voices) {
        v = audio.CreateSource();
        audio.SetLooping(v, false);
    }
    music = audio.CreateSource();
    audio.SetLooping(music, true);
    audio.SetVolume(music, MusicVolume);
    hum = audio.CreateSource();
    audio.SetLooping(hum, true);
    audio.SetVolume(hum, 0);

    // The background path leaves with no clips made and ready still false; Update polls the
    // builder from here on.
    if (build == BankBuild::Background) {
        bank = std::make_unique<BankBuilder>();
        return;
    }
    SoundBank::Buffers effects = SoundBank::Build();
    std::vector<float> humSamples = SoundBank::Hum();
    MakeEffectClips(effects, humSamples);
}

// If the bank is still rendering on its worker thread, this waits for it, because BankBuilder's
// destructor joins.
AudioManager::~AudioManager() = default;

// The music's working buffers are made only now, so they never coexist with the effects' samples.
void AudioManager::MakeEffectClips(SoundBank::Buffers& effects, std::vector<float>& humSamples) {
    for (int i = 0; i < Game::SfxCount; ++i) {
        auto& b = effects[static_cast<size_t>(i)];
        clips[static_cast<size_t>(i)] = audio.CreateClip(Game::SfxName(static_cast<Sfx>(i)), b, Synth::SampleRate);
        // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
        std::vector<float>().swap(b);
    }
    audio.SetClip(hum, audio.CreateClip("Hum", humSamples, Synth::SampleRate));
    std::vector<float>().swap(humSamples);
    ready = true;
    musicRender.emplace(musicBuffer);
}

void AudioManager::WaitUntilReady() {
    if (!bank) return;
    bank->Finish();
    MakeEffectClips(bank->Effects(), bank->Hum());
    // The builder goes last, because the samples turned into clips above live inside it.
    bank.reset();
}

void AudioManager::Update() {
    if (bank) {
        // The frame the clips are made takes no music step as well.
        if (bank->Poll()) WaitUntilReady();
        return;
    }
    if (!musicRender) return;
    musicRender->Step();
    if (!musicRender->Done()) return;
    musicRender.reset(); // the piece and the tone cache: the peak of start-up would hold them and the clip's copy
    musicClip = audio.CreateClip("Music", musicBuffer, Synth::SampleRate);
    audio.SetClip(music, musicClip);
    // The platform holds its own copy of the samples.
    std::vector<float>().swap(musicBuffer);
    StartMusicWhenWanted();
}

void AudioManager::StartMusicWhenWanted() {
    if (wantMusic && !audio.IsPlaying(music)) audio.Play(music);
}

void AudioManager::SetMuted(bool on) {
    muted = on;
    audio.SetListenerVolume(on ? 0.0f : 1.0f);
}

void AudioManager::PlayMusic(bool on) {
    // Stored before the readiness test, so a wish made during the render is honoured when Update
    // makes the clip.
    wantMusic = on;
    if (!MusicReady()) return;
    if (on) StartMusicWhenWanted();
    else if (audio.IsPlaying(music)) audio.Stop(music);
}

void AudioManager::SetMusicVolume(float volume) {
    musicVolume = volume;
    audio.SetVolume(music, musicVolume * musicLevel);
}

void AudioManager::SetMusicLevel(float level) {
    // A NaN or infinite level becomes 1, and finite ones are clamped. With a voice volume of 0.42
    // and a level of 0.5 the voice gets 0.21.
    musicLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
    audio.SetVolume(music, musicVolume * musicLevel);
}

void AudioManager::SetEffectsLevel(float level) {
    // Sounding effects keep the volume they started with; the hum follows at the next SetHum.
    effectsLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
}

void AudioManager::SetHum(float level) {
    const float target = 0.5f * std::clamp(level, 0.0f, 1.0f) * effectsLevel;
    // At 60 frames per second the step is 0.025, so full hum, 0.5, takes about 20 frames from
    // silence.
    const float step = 1.5f * std::max(system.FrameTime(), 0.0f);
    const float volume = MoveTowards(audio.Volume(hum), target, step);
    audio.SetVolume(hum, volume);
    const bool playing = audio.IsPlaying(hum);
    if (volume > 0.001f && !playing && ready) audio.Play(hum);
    else if (volume <= 0.001f && playing) audio.Stop(hum);
}

void AudioManager::Play(Sfx s) {
    const int index = static_cast<int>(s);
    if (!ready || index < 0 || index >= Game::SfxCount || clips[static_cast<size_t>(index)] == 0) return;
    const float t = static_cast<float>(system.RealTime());
    std::optional<float>& last = lastPlayed[static_cast<size_t>(index)];
    // A dropped request leaves both the stored time and the voice rotation alone, so the interval
    // counts from the last real start. Fire requested every 0.04 s starts at 0, 0.08 and 0.16. An
    // effect that has not yet played has no stored time and passes.
    if (last && t - *last < MinInterval(s)) return;
    last = t;

    const Platform::SourceId voice = voices[static_cast<size_t>(next)];
    next = (next + 1) % VoiceCount;
    float pitch = 1;
    if (s == Sfx::Fire || s == Sfx::EnemyDie) pitch = std::uniform_real_distribution<float>(0.94f, 1.06f)(pitchRandom);
    audio.SetClip(voice, clips[static_cast<size_t>(index)]);
    audio.SetVolume(voice, Volume(s) * effectsLevel);
    audio.SetPitch(voice, pitch);
    audio.Play(voice);
}

void AudioManager::StopAllEffects() {
    for (Platform::SourceId v : voices) audio.Stop(v);
    // SetHum glides from the voice's current volume, so zeroing it makes the next hum rise from
    // silence.
    audio.SetVolume(hum, 0);
    audio.Stop(hum);
}

// Intervals are kept per effect, so one spawn sound does not hold back a different one.
float AudioManager::MinInterval(Sfx s) {
    switch (s) {
    case Sfx::Fire: return 0.06f;
    case Sfx::EnemyDie: return 0.04f;
    case Sfx::SpawnWanderer:
    case Sfx::SpawnGrunt:
    case Sfx::SpawnWeaver:
    case Sfx::SpawnSquare:
    case Sfx::SpawnSnake:
    case Sfx::SpawnBlackHole:
    case Sfx::SpawnRepulsar:
    case Sfx::SpawnMayfly: return 0.15f;
    case Sfx::BlackHoleHit:
    case Sfx::Deflect: return 0.05f;
    default: return 0;
    }
}

float AudioManager::Volume(Sfx s) {
    switch (s) {
    case Sfx::Fire: return 0.22f;
    case Sfx::EnemyDie: return 0.45f;
    case Sfx::BigExplode: return 0.8f;
    case Sfx::PlayerDie:
    case Sfx::Bomb: return 1;
    case Sfx::Deflect: return 0.35f;
    default: return 0.55f;
    }
}

} // namespace Orvex::Audio
