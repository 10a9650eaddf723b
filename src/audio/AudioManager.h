#pragma once
// Plays the rendered sounds: 24 effect voices in strict rotation, a looping
// music voice and a looping hum voice.
//
// Policy: nothing here fails loudly. Effects asked for too soon after their
// previous start are dropped; without an output device every call still runs
// (voices rotate, intervals hold) and nothing is heard. Mute works through the
// listener's global volume, so each voice keeps its own volume.
// The effects and the hum are rendered at construction (BankBuild::Now) or off the
// frame (BankBuild::Background: a worker thread, or a piece per Update without
// threads), their clips made by the first Update after they are done; until then
// Ready() is false and effects are not played. Then the music renders one bar per
// Update, and is ready 17 Updates later.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "audio/BankBuilder.h"
#include "audio/Music.h"
#include "game/Sfx.h"
#include "platform/Platform.h"

namespace Orvex::Audio {

class AudioManager {
public:
    static constexpr int VoiceCount = 24;
    /// The music voice's volume in play and on the title, and while a game is paused.
    static constexpr float MusicVolume = 0.42f;
    static constexpr float PausedMusicVolume = 0.15f;

    enum class BankBuild { Now, Background };

    /// Creates the voices, then the effect and hum clips (now, or once rendered in the background)
    /// and starts the stepwise music render after them. Both references must outlive the manager.
    AudioManager(Platform::IAudio& audio, const Platform::ISystem& system, BankBuild build = BankBuild::Now);
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    /// Once per frame: makes the effect clips once they are rendered, else advances the music render
    /// by one step; makes the music clip when it ends.
    void Update();
    /// Blocks until the effect and hum clips exist (a no-op once Ready). For tests and tools.
    void WaitUntilReady();

    /// True once every effect clip and the hum clip exist.
    bool Ready() const { return ready; }
    /// True once the music has finished rendering and its voice has the clip.
    bool MusicReady() const { return musicClip != 0; }
    bool Muted() const { return muted; }
    /// Sets the listener's global volume to 0 (muted) or 1; voice volumes are left alone.
    void SetMuted(bool on);

    /// Remembers the wish; once the music exists, starts it (if stopped) or stops it (if playing).
    void PlayMusic(bool on);
    /// The music voice's own volume, 0..1 (MusicVolume at start), before the player's music level.
    void SetMusicVolume(float volume);
    /// The player's levels, each 0..1 (clamped; 1 at start): the music level scales the music
    /// voice, the effects level every effect and the hum. Mute still silences everything.
    void SetMusicLevel(float level);
    void SetEffectsLevel(float level);
    float MusicLevel() const { return musicLevel; }
    float EffectsLevel() const { return effectsLevel; }
    /// Once per frame: glides the hum towards 0.5 * level (level clamped to 0..1) by at most
    /// 1.5 per second of the last frame; starts it above 0.001, stops it at or below.
    void SetHum(float level);
    /// Starts one effect on the next voice, cutting off whatever that voice played, or drops it
    /// when it started less than MinInterval(s) seconds ago.
    void Play(Game::Sfx s);
    /// Stops all 24 effect voices and silences and stops the hum; the music goes on.
    void StopAllEffects();

    /// Shortest time in seconds between two starts of `s`; 0 for no limit.
    static float MinInterval(Game::Sfx s);
    /// Playback volume of `s`, 0..1.
    static float Volume(Game::Sfx s);

    /// The voice the next effect will take, 0..23.
    int NextVoice() const { return next; }

private:
    void MakeEffectClips(SoundBank::Buffers& effects, std::vector<float>& humSamples);
    void StartMusicWhenWanted();

    Platform::IAudio& audio;
    const Platform::ISystem& system;
    std::array<Platform::ClipId, Game::SfxCount> clips{};
    std::array<std::optional<float>, Game::SfxCount> lastPlayed{};
    std::array<Platform::SourceId, VoiceCount> voices{};
    Platform::SourceId music = 0;
    Platform::SourceId hum = 0;
    int next = 0;
    bool muted = false;
    float musicVolume = MusicVolume;
    float musicLevel = 1, effectsLevel = 1;
    bool ready = false;
    bool wantMusic = false;
    Platform::ClipId musicClip = 0;
    std::vector<float> musicBuffer;
    std::unique_ptr<BankBuilder> bank; ///< while the bank renders in the background
    std::optional<Music::Routine> musicRender; ///< dropped once done, before the clip is made: its working buffers go first
    std::minstd_rand pitchRandom;
};

} // namespace Orvex::Audio
