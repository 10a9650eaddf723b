/*
 * Drives the audio interface through one clip and source while no output device is open. Ids must
 * still be non-zero and distinct, volumes must read back as set, and a looping source never counts
 * as playing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/openal/OpenAlAudio.h"

using Orvex::Platform::OpenAl::OpenAlAudio;

// Runs with ALSOFT_DRIVERS naming no real backend, so no output device can open.
TEST(NoAudioDevice, EveryCallIsASafeNoOp) {
    auto audio = OpenAlAudio::OpenDefault();
    ASSERT_NE(audio, nullptr);
    ASSERT_FALSE(audio->Available());
    std::vector<float> samples(100, 0.5f);
    auto clip = audio->CreateClip("c", samples, 22050);
    auto src = audio->CreateSource();
    EXPECT_NE(clip, 0u);
    EXPECT_NE(src, 0u);
    EXPECT_NE(audio->CreateSource(), src);
    audio->SetClip(src, clip);
    audio->SetVolume(src, 0.3f);
    audio->SetPitch(src, 1.5f);
    audio->SetLooping(src, true);
    audio->Play(src);
    EXPECT_FALSE(audio->IsPlaying(src));
    EXPECT_FLOAT_EQ(audio->Volume(src), 0.3f);
    audio->Stop(src);
    audio->SetListenerVolume(0);
    EXPECT_EQ(audio->ListenerVolume(), 0.0f);
    // 32 stereo frames are 64 floats. The buffer starts at 1, so a 0 in the last slot shows that
    // silence was written to the end.
    std::vector<float> out(64, 1.0f);
    audio->RenderLoopback(out.data(), 32);
    EXPECT_EQ(out[63], 0.0f) << "a device that is not a loopback renders silence";
}
