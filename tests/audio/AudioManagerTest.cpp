/*
 * Drives an AudioManager against a headless audio device and a settable clock, then reads back the
 * recorded calls and voice states to check rate limits, voice rotation, volumes, pitch, the hum,
 * the music and muting. The fixture's device and clock are shared by the manager and the helpers:
 * a test sets the time or frame length first, calls the manager, then inspects what the device
 * holds. Music becomes ready after a fixed number of Update calls, so tests count frames. The last
 * tests build their own managers to cover a missing device and clips rendered in the background.
 */
#include "audio/AudioManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "platform/headless/HeadlessPlatform.h"

namespace Orvex::Audio {
namespace {

using Game::Sfx;
using Platform::Headless::HeadlessAudio;
using Platform::Headless::HeadlessSystem;
using Op = HeadlessAudio::Op;

class AudioManagerTest : public ::testing::Test {
protected:
    // The device and the clock must stay declared before the manager, whose initializer uses both;
    // members are built in declaration order and destroyed in reverse.
    HeadlessAudio audio;
    HeadlessSystem system;
    AudioManager manager{audio, system};

    // Plays `s` at time `t` and returns the voice it took, or 0 when it was dropped.
    Platform::SourceId PlayAt(Sfx s, double t) {
        // The time stays set after the call, so later direct calls to the manager see it too.
        system.Now = t;
        // A drop is recognised by the call log not growing, and the voice is read from the last
        // entry. Ids start at 1, which leaves 0 free to mean dropped.
        const size_t before = audio.Calls.size();
        manager.Play(s);
        if (audio.Calls.size() == before) return 0;
        return audio.Calls.back().Source;
    }
    // Ids are 1-based in creation order, so id 1 is element 0. Passing the 0 that PlayAt gives for
    // a drop would index outside the container.
    const HeadlessAudio::Clip& ClipOf(Platform::ClipId id) const { return audio.Clips[id - 1]; }
    const HeadlessAudio::Source& SourceOf(Platform::SourceId id) const { return audio.Sources[id - 1]; }
    // The music and hum voices are the two created after the 24 effect voices.
    Platform::SourceId MusicVoice() const { return AudioManager::VoiceCount + 1; }
    // With 24 effect voices the ids come out as 25 for the music and 26 for the hum.
    Platform::SourceId HumVoice() const { return AudioManager::VoiceCount + 2; }
    // The music needs 17 Updates once the clips exist: one for each of its 16 bars and one to
    // finish the piece.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) manager.Update();
    }
};

TEST_F(AudioManagerTest, StartUpMakesClipsAndSilentVoices) {
    EXPECT_TRUE(manager.Ready());
    EXPECT_FALSE(manager.MusicReady());
    // One clip per effect in enumeration order, then the hum, hence the + 1. The music clip is
    // added only once it has been rendered.
    ASSERT_EQ(audio.Clips.size(), static_cast<size_t>(Game::SfxCount) + 1);
    for (int i = 0; i < Game::SfxCount; ++i) {
        EXPECT_EQ(audio.Clips[static_cast<size_t>(i)].Name, Game::SfxName(Sfx(i)));
        EXPECT_EQ(audio.Clips[static_cast<size_t>(i)].SampleRate, 22050);
    }
    // At 22050 samples a second, 1985 samples last about 0.09 s; the hum's 22050 below are exactly
    // one second.
    EXPECT_EQ(audio.Clips[0].Samples.size(), 1985u);
    EXPECT_EQ(audio.Clips.back().Name, "Hum");
    EXPECT_EQ(audio.Clips.back().Samples.size(), 22050u);

    ASSERT_EQ(audio.Sources.size(), static_cast<size_t>(AudioManager::VoiceCount) + 2);
    EXPECT_TRUE(SourceOf(MusicVoice()).Looping);
    EXPECT_FLOAT_EQ(SourceOf(MusicVoice()).Volume, 0.42f);
    EXPECT_TRUE(SourceOf(HumVoice()).Looping);
    // The hum voice already holds its clip and loops, but at volume 0 and not playing, until
    // SetHum raises it.
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.0f);
    EXPECT_EQ(ClipOf(SourceOf(HumVoice()).Clip).Name, "Hum");
    for (Platform::SourceId v = 1; v <= AudioManager::VoiceCount; ++v) EXPECT_FALSE(SourceOf(v).Looping);
    EXPECT_TRUE(audio.Calls.empty()) << "nothing plays by itself";
}

TEST_F(AudioManagerTest, MinimumIntervalsDropWithoutPushingBack) {
    struct Case { Sfx sfx; double times[3]; bool plays[3]; };
    // Times sit on either side of each limit. Fire at 0 plays, 0.05 is dropped, and 0.061 plays
    // because it is measured from 0 and not from the dropped request. In the second row 10.07
    // plays, so 10.12 is only 0.05 after it and is dropped. Rows lie ten seconds apart so that one
    // cannot hold back the next. BigExplode and GameOver repeat at the same instant without a
    // drop.
    const Case cases[] = {
        {Sfx::Fire, {0, 0.05, 0.061}, {true, false, true}},
        {Sfx::Fire, {10, 10.07, 10.12}, {true, true, false}},
        {Sfx::EnemyDie, {20, 20.03, 20.045}, {true, false, true}},
        {Sfx::SpawnSnake, {30, 30.14, 30.16}, {true, false, true}},
        {Sfx::Deflect, {40, 40.049, 40.051}, {true, false, true}},
        {Sfx::BigExplode, {50, 50, 50}, {true, true, true}},
        {Sfx::GameOver, {60, 60, 60.0001}, {true, true, true}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PlayAt(c.sfx, c.times[i]) != 0, c.plays[i])
                << Game::SfxName(c.sfx) << " at " << c.times[i];

    // Limits are per effect: a Fire does not hold back an EnemyDie.
    EXPECT_NE(PlayAt(Sfx::Fire, 70), 0u);
    EXPECT_NE(PlayAt(Sfx::EnemyDie, 70), 0u);
    // Fire is still held back by its own play at 70; the EnemyDie in between did not clear its
    // limit.
    EXPECT_EQ(PlayAt(Sfx::Fire, 70.01), 0u);
}

TEST_F(AudioManagerTest, VoicesRotateStrictly) {
    const Platform::SourceId first = PlayAt(Sfx::Fire, 0);
    EXPECT_EQ(PlayAt(Sfx::Fire, 0.07), first + 1) << "the second Fire takes the next voice";
    std::set<Platform::SourceId> used = {first, first + 1};
    // BigExplode has no minimum interval, so 22 of them at one instant take the remaining voices:
    // 2 + 22 = 24, after which the index wraps to 0.
    for (int i = 2; i < 24; ++i) used.insert(PlayAt(Sfx::BigExplode, 1));
    EXPECT_EQ(used.size(), 24u);
    EXPECT_EQ(manager.NextVoice(), 0);
    // The 25th effect cuts off whatever voice 0 is playing.
    audio.Advance(0.01);
    // The voice must still be busy here, or the next play would not show that a sounding voice is
    // taken over.
    ASSERT_TRUE(audio.IsPlaying(first));
    EXPECT_EQ(PlayAt(Sfx::Bomb, 1), first);
    EXPECT_EQ(ClipOf(SourceOf(first).Clip).Name, "Bomb");
    // Advance had moved this voice on by 0.01 s, so 0 shows that the Bomb started from its
    // beginning.
    EXPECT_EQ(SourceOf(first).PlayedFor, 0.0);
    // NextVoice is a zero-based index while source ids start at 1, so index 1 is the voice with id
    // first + 1.
    EXPECT_EQ(manager.NextVoice(), 1);
    // A dropped request takes no voice.
    EXPECT_EQ(PlayAt(Sfx::Fire, 1), first + 1);
    EXPECT_EQ(PlayAt(Sfx::Fire, 1.01), 0u);
    EXPECT_EQ(manager.NextVoice(), 2);
}

TEST_F(AudioManagerTest, EachEffectGetsItsVolumeAndPitch) {
    struct Case { Sfx sfx; float volume; bool randomPitch; };
    const Case cases[] = {
        {Sfx::Fire, 0.22f, true},         {Sfx::EnemyDie, 0.45f, true},    {Sfx::BigExplode, 0.8f, false},
        {Sfx::PlayerDie, 1, false},       {Sfx::Bomb, 1, false},           {Sfx::ExtraLife, 0.55f, false},
        {Sfx::SpawnMayfly, 0.55f, false}, {Sfx::Deflect, 0.35f, false},    {Sfx::GameOver, 0.55f, false},
    };
    double t = 0;
    for (const Case& c : cases) {
        std::set<float> pitches;
        for (int i = 0; i < 20; ++i) {
            // A whole second between plays is longer than the intervals involved, so none of the
            // twenty is dropped.
            t += 1;
            const Platform::SourceId v = PlayAt(c.sfx, t);
            ASSERT_NE(v, 0u);
            // The log entry carries clip, volume and pitch together, so it shows what the effect
            // was started with.
            const HeadlessAudio::Call& call = audio.Calls.back();
            EXPECT_EQ(call.What, Op::Play);
            EXPECT_EQ(call.Volume, c.volume) << Game::SfxName(c.sfx);
            EXPECT_EQ(ClipOf(call.Clip).Name, Game::SfxName(c.sfx));
            if (c.randomPitch) {
                EXPECT_GE(call.Pitch, 0.94f);
                EXPECT_LE(call.Pitch, 1.06f);
            } else {
                EXPECT_EQ(call.Pitch, 1.0f);
            }
            pitches.insert(call.Pitch);
        }
        if (c.randomPitch) {
            // More than 10 distinct values in 20 draws rules out a fixed pitch while leaving room
            // for repeats.
            EXPECT_GT(pitches.size(), 10u) << Game::SfxName(c.sfx);
        }
    }
    // For an unknown value the lookups fall back to no interval and volume 0.55, so they would not
    // stop it from sounding; Play has to refuse it by itself, both above the range (40) and below
    // it (-1).
    EXPECT_EQ(AudioManager::MinInterval(static_cast<Sfx>(40)), 0.0f);
    EXPECT_EQ(AudioManager::Volume(static_cast<Sfx>(40)), 0.55f);
    const size_t calls = audio.Calls.size();
    manager.Play(static_cast<Sfx>(40));
    manager.Play(static_cast<Sfx>(-1));
    EXPECT_EQ(audio.Calls.size(), calls) << "values outside the enumeration play nothing";
}

TEST_F(AudioManagerTest, MusicAskedForBeforeItIsReadyStartsWhenReady) {
    manager.PlayMusic(true);
    // Sixteen frames render the bars; the seventeenth finishes the piece, creates the clip and
    // honours the request made before.
    Frames(16);
    EXPECT_FALSE(manager.MusicReady());
    EXPECT_TRUE(audio.Calls.empty());
    Frames(1);
    ASSERT_TRUE(manager.MusicReady());
    const HeadlessAudio::Source& m = SourceOf(MusicVoice());
    EXPECT_EQ(ClipOf(m.Clip).Name, "Music");
    EXPECT_EQ(ClipOf(m.Clip).Samples.size(), 641455u);
    EXPECT_TRUE(m.Playing);
    EXPECT_EQ(m.Plays, 1);
    // Asking again while it plays does not restart it; further frames render nothing more.
    manager.PlayMusic(true);
    Frames(5);
    EXPECT_EQ(m.Plays, 1);
    // Effects, hum and one music clip: the five extra frames created no second one.
    EXPECT_EQ(audio.Clips.size(), static_cast<size_t>(Game::SfxCount) + 2);
    manager.PlayMusic(false);
    EXPECT_FALSE(m.Playing);
    // Plays counts starts, so a stop followed by a new request brings it to 2.
    manager.PlayMusic(true);
    EXPECT_TRUE(m.Playing);
    EXPECT_EQ(m.Plays, 2);
}

TEST_F(AudioManagerTest, MusicWithdrawnBeforeReadyStaysSilent) {
    manager.PlayMusic(true);
    Frames(5);
    manager.PlayMusic(false);
    // 5 + 12 = 17 frames: rendering goes on after the request is withdrawn, so the clip becomes
    // ready but nothing starts.
    Frames(12);
    ASSERT_TRUE(manager.MusicReady());
    EXPECT_FALSE(SourceOf(MusicVoice()).Playing);
    EXPECT_TRUE(audio.Calls.empty());
    // The volume reaches the voice even while it is stopped.
    manager.SetMusicVolume(0.15f);
    EXPECT_FLOAT_EQ(SourceOf(MusicVoice()).Volume, 0.15f);
    manager.PlayMusic(true);
    EXPECT_TRUE(SourceOf(MusicVoice()).Playing);
}

TEST_F(AudioManagerTest, HumGlidesInFrames) {
    system.LastFrame = 1.0f / 60.0f;
    manager.SetHum(2); // clamped to 1: target 0.5
    // One frame of 1/60 s moves the volume by 0.025, a rate of 1.5 a second, so the way from 0 to
    // 0.5 takes 20 frames.
    EXPECT_NEAR(SourceOf(HumVoice()).Volume, 0.025f, 1e-6f);
    EXPECT_TRUE(SourceOf(HumVoice()).Playing) << "starts on the first frame";
    for (int i = 2; i <= 20; ++i) {
        manager.SetHum(1);
        EXPECT_NEAR(SourceOf(HumVoice()).Volume, 0.025f * float(i), 1e-5f) << "frame " << i;
    }
    // Exact equality needs the last step to stop at the target; adding 0.025 twenty times could
    // miss it by a rounding error.
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.5f) << "lands on the target exactly";
    manager.SetHum(1);
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.5f);
    EXPECT_EQ(SourceOf(HumVoice()).Plays, 1);

    // After 19 frames down, 0.5 - 19 * 0.025 = 0.025 is left, so the voice must still be playing.
    for (int i = 1; i < 20; ++i) {
        manager.SetHum(-3); // clamped to 0
        EXPECT_TRUE(SourceOf(HumVoice()).Playing) << "frame " << i;
    }
    manager.SetHum(0);
    // Rounding may leave a trace on the twentieth frame, so up to 0.001 passes here; the next call
    // must reach exactly 0.
    EXPECT_LE(SourceOf(HumVoice()).Volume, 0.001f);
    EXPECT_FALSE(SourceOf(HumVoice()).Playing) << "stops after 20 frames";
    manager.SetHum(0);
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.0f);

    // Half a level glides to 0.25; a frame of zero length moves nothing.
    const size_t calls = audio.Calls.size();
    system.LastFrame = 0;
    manager.SetHum(0.5f);
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.0f);
    EXPECT_EQ(audio.Calls.size(), calls) << "a silent hum is neither started nor stopped";
    // A one-second frame allows a step of 1.5, far more than the 0.25 needed, so this also checks
    // that the glide does not overshoot.
    system.LastFrame = 1.0f;
    manager.SetHum(0.5f);
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.25f);
}

TEST_F(AudioManagerTest, StopAllEffectsLeavesTheMusic) {
    manager.PlayMusic(true);
    // The music must really be playing before the stop, or its survival would prove nothing.
    Frames(17);
    system.LastFrame = 1.0f;
    manager.SetHum(1);
    for (int i = 0; i < 5; ++i) PlayAt(Sfx::BigExplode, 0);
    manager.StopAllEffects();
    for (Platform::SourceId v = 1; v <= AudioManager::VoiceCount; ++v) EXPECT_FALSE(audio.IsPlaying(v));
    EXPECT_FALSE(SourceOf(HumVoice()).Playing);
    // The hum drops to 0 at once here, without the glide that SetHum makes.
    EXPECT_EQ(SourceOf(HumVoice()).Volume, 0.0f);
    EXPECT_TRUE(SourceOf(MusicVoice()).Playing);
}

TEST_F(AudioManagerTest, MuteUsesOnlyTheListener) {
    manager.PlayMusic(true);
    Frames(17);
    PlayAt(Sfx::Fire, 0);
    const float fireVolume = SourceOf(1).Volume;
    manager.SetMuted(true);
    EXPECT_TRUE(manager.Muted());
    EXPECT_EQ(audio.ListenerVolume(), 0.0f);
    // This Fire takes voice 2, so voice 1 still holds the first Fire's volume for the comparison
    // below.
    EXPECT_NE(PlayAt(Sfx::Fire, 1), 0u) << "muted effects still take their voices";
    manager.SetMuted(false);
    EXPECT_FALSE(manager.Muted());
    EXPECT_EQ(audio.ListenerVolume(), 1.0f);
    EXPECT_EQ(SourceOf(1).Volume, fireVolume);
    EXPECT_FLOAT_EQ(SourceOf(MusicVoice()).Volume, 0.42f);
    EXPECT_TRUE(SourceOf(MusicVoice()).Playing);
}

TEST_F(AudioManagerTest, PlayerLevelsScaleMusicAndEffectsApart) {
    manager.SetMusicLevel(0.3f);
    EXPECT_FLOAT_EQ(SourceOf(MusicVoice()).Volume, AudioManager::MusicVolume * 0.3f);
    // The level multiplies the volume given to SetMusicVolume, so it has to survive a change of
    // that volume.
    manager.SetMusicVolume(AudioManager::PausedMusicVolume);
    EXPECT_FLOAT_EQ(SourceOf(MusicVoice()).Volume, AudioManager::PausedMusicVolume * 0.3f) << "both apply";
    manager.SetEffectsLevel(0.5f);
    EXPECT_FLOAT_EQ(SourceOf(PlayAt(Sfx::Bomb, 0)).Volume, AudioManager::Volume(Sfx::Bomb) * 0.5f);
    EXPECT_FLOAT_EQ(SourceOf(MusicVoice()).Volume, AudioManager::PausedMusicVolume * 0.3f)
        << "the music is not an effect";
    system.LastFrame = 1.0f;
    manager.SetHum(1);
    // The full hum target of 0.5 times the effects level of 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(SourceOf(HumVoice()).Volume, 0.25f) << "the hum is one";

    // Out of range levels are clamped; a level that is no number leaves full volume.
    manager.SetEffectsLevel(7);
    EXPECT_EQ(manager.EffectsLevel(), 1.0f);
    manager.SetMusicLevel(-1);
    EXPECT_EQ(SourceOf(MusicVoice()).Volume, 0.0f);
    // NaN compares false with every bound, so an ordinary range check may let it through; the
    // level must come out as 1.
    manager.SetMusicLevel(std::nanf(""));
    EXPECT_EQ(manager.MusicLevel(), 1.0f);
    manager.SetEffectsLevel(0);
    // At level 0 the effect is silent but still takes a voice. SourceOf depends on that, since a
    // dropped play would hand it id 0.
    EXPECT_EQ(SourceOf(PlayAt(Sfx::Bomb, 5)).Volume, 0.0f);
}

TEST(AudioManagerNoDevice, StillRotatesAndLimits) {
    HeadlessAudio audio;
    // Set before the manager is built, so that it starts up without a device.
    audio.DeviceAvailable = false;
    HeadlessSystem system;
    AudioManager manager(audio, system);
    EXPECT_TRUE(manager.Ready());
    manager.Play(Sfx::Fire);
    manager.Play(Sfx::Fire);
    // Both requests came at the same clock time, so the second was dropped and one voice was
    // taken. At 0.1 s the interval has passed and the rotation moves on.
    EXPECT_EQ(manager.NextVoice(), 1);
    system.Now = 0.1;
    manager.Play(Sfx::Fire);
    EXPECT_EQ(manager.NextVoice(), 2);
}

} // namespace
} // namespace Orvex::Audio

namespace Orvex::Audio {
namespace {

TEST(AudioManagerBackground, PlaysNothingUntilTheBankIsReadyThenTheSameClips) {
    // `now` gets its clips inside the constructor and serves as the reference; `later` gets them
    // from the background build.
    HeadlessAudio now, later;
    HeadlessSystem system;
    system.LastFrame = 1.0f / 60.0f;
    AudioManager reference(now, system);
    AudioManager manager(later, system, AudioManager::BankBuild::Background);
    ASSERT_EQ(later.Sources.size(), now.Sources.size()) << "the voices exist at once";

    // Before the clips exist (they are made by an Update): effects and the hum are simply not
    // played, the music waits.
    EXPECT_FALSE(manager.Ready());
    manager.Play(Sfx::Bomb);
    manager.SetHum(1);
    manager.PlayMusic(true);
    EXPECT_TRUE(later.Calls.empty());
    // The first Update after the worker is done makes the clips; a bounded wait, not a timing check.
    for (int i = 0; i < 2000 && !manager.Ready(); ++i) {
        manager.Update();
        // The sleep gives the worker time; 2000 passes of 5 ms bound the wait at roughly ten
        // seconds. The loop must end on the Update that makes the clips, because a further one
        // would advance the music and upset the count of 17 below.
        if (!manager.Ready()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(manager.Ready());
    ASSERT_EQ(later.Clips.size(), now.Clips.size());
    for (size_t i = 0; i < now.Clips.size(); ++i) {
        EXPECT_EQ(later.Clips[i].Name, now.Clips[i].Name);
        // Compared sample for sample: the result must not depend on which thread rendered it.
        EXPECT_EQ(later.Clips[i].Samples, now.Clips[i].Samples) << now.Clips[i].Name;
    }
    manager.Play(Sfx::Bomb);
    ASSERT_FALSE(later.Calls.empty());
    EXPECT_EQ(later.Calls.back().What, HeadlessAudio::Op::Play);

    // The music follows 17 Updates after the clips, as it does after a construction that made them.
    manager.PlayMusic(true);
    for (int i = 0; i < 16; ++i) manager.Update();
    EXPECT_FALSE(manager.MusicReady());
    manager.Update();
    EXPECT_TRUE(manager.MusicReady());
}

TEST(AudioManagerBackground, WaitUntilReadyMakesTheClipsAtOnce) {
    HeadlessAudio audio;
    HeadlessSystem system;
    AudioManager manager(audio, system, AudioManager::BankBuild::Background);
    manager.WaitUntilReady();
    // No Update has run, so the clips must come from the wait itself.
    EXPECT_TRUE(manager.Ready());
    EXPECT_EQ(audio.Clips.size(), static_cast<size_t>(Game::SfxCount) + 1);
    manager.WaitUntilReady(); // again: nothing more
    EXPECT_EQ(audio.Clips.size(), static_cast<size_t>(Game::SfxCount) + 1);
}

TEST(AudioManagerBackground, DestroyedWhileTheBankRendersIsSafe) {
    HeadlessAudio audio;
    HeadlessSystem system;
    { AudioManager manager(audio, system, AudioManager::BankBuild::Background); }
    // The inner scope destroys the manager at once while the device and clock are still alive.
    // Clips are made by Update or WaitUntilReady and neither ran, so there are none even if the
    // worker had already finished.
    EXPECT_TRUE(audio.Clips.empty());
}

} // namespace
} // namespace Orvex::Audio
