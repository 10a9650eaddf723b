#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/openal/OpenAlAudio.h"

using Orvex::Platform::OpenAl::OpenAlAudio;

namespace {

constexpr int Rate = 22050;

std::vector<float> Sine(float hz, float seconds, float amplitude = 0.8f) {
    std::vector<float> s(static_cast<size_t>(seconds * Rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / Rate);
    return s;
}

struct Rendered {
    std::vector<float> Left, Right;
    float Peak() const {
        float p = 0;
        for (float v : Left) p = std::max(p, std::fabs(v));
        return p;
    }
    /// Rising zero crossings of the left channel, a cheap frequency estimate.
    int Crossings(size_t from, size_t to) const {
        int n = 0;
        for (size_t i = from + 1; i < std::min(to, Left.size()); ++i)
            if (Left[i - 1] < 0 && Left[i] >= 0) ++n;
        return n;
    }
    size_t LastAudible() const {
        for (size_t i = Left.size(); i-- > 0;)
            if (std::fabs(Left[i]) > 1e-4f) return i;
        return 0;
    }
};

Rendered Render(OpenAlAudio& audio, int frames) {
    std::vector<float> buf(static_cast<size_t>(frames) * 2);
    audio.RenderLoopback(buf.data(), frames);
    Rendered r;
    for (int i = 0; i < frames; ++i) {
        r.Left.push_back(buf[2 * i]);
        r.Right.push_back(buf[2 * i + 1]);
    }
    return r;
}

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        audio = OpenAlAudio::OpenLoopback(Rate);
        if (!audio) GTEST_SKIP() << "this OpenAL has no loopback device (ALC_SOFT_loopback)";
        ASSERT_TRUE(audio->Available());
        ASSERT_TRUE(audio->IsLoopback());
    }
    std::unique_ptr<OpenAlAudio> audio;
};

} // namespace

TEST_F(Loopback, PitchChangesRateAndLengthAndGainScales) {
    // A 0.5 s, 441 Hz tone played at pitch 2 must come out at 882 Hz and last 0.25 s.
    auto clip = audio->CreateClip("tone", Sine(441, 0.5f), Rate);
    auto src = audio->CreateSource();
    audio->SetClip(src, clip);
    audio->SetPitch(src, 2.0f);
    audio->SetVolume(src, 1.0f);
    audio->Play(src);
    EXPECT_TRUE(audio->IsPlaying(src));
    Rendered full = Render(*audio, Rate / 2);
    EXPECT_NEAR(full.Crossings(0, Rate / 5), 882 / 5, 3);
    EXPECT_NEAR(static_cast<double>(full.LastAudible()), Rate * 0.25, Rate * 0.01);
    EXPECT_FALSE(audio->IsPlaying(src)) << "a non-looping source stops when its clip has played out";
    // Centred mono is panned equally to both sides.
    EXPECT_NEAR(full.Left[1000], full.Right[1000], 1e-6f);

    audio->SetVolume(src, 0.25f);
    EXPECT_FLOAT_EQ(audio->Volume(src), 0.25f);
    audio->Play(src);
    Rendered quiet = Render(*audio, Rate / 2);
    ASSERT_GT(full.Peak(), 0.3f);
    EXPECT_NEAR(quiet.Peak() / full.Peak(), 0.25f, 0.01f);
}

TEST_F(Loopback, ListenerAtZeroIsSilentAndLoopingKeepsPlaying) {
    auto clip = audio->CreateClip("tone", Sine(300, 0.1f), Rate);
    auto src = audio->CreateSource();
    audio->SetClip(src, clip);
    audio->SetLooping(src, true);
    audio->SetListenerVolume(0);
    EXPECT_EQ(audio->ListenerVolume(), 0.0f);
    audio->Play(src);
    Rendered muted = Render(*audio, Rate / 2);
    EXPECT_EQ(muted.Peak(), 0.0f);
    EXPECT_TRUE(audio->IsPlaying(src)) << "a looping source outlives its clip, even when muted";
    EXPECT_FLOAT_EQ(audio->Volume(src), 1.0f) << "the listener volume never changes a source's own";

    audio->SetListenerVolume(1);
    Rendered heard = Render(*audio, Rate / 4);
    EXPECT_GT(heard.Peak(), 0.3f);
    audio->Stop(src);
    EXPECT_FALSE(audio->IsPlaying(src));
}

TEST_F(Loopback, PlayRestartsFromTheBeginning) {
    // A rising ramp shows where playback is: after a restart the output starts low again.
    std::vector<float> ramp(Rate);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / Rate;
    auto src = audio->CreateSource();
    audio->SetClip(src, audio->CreateClip("ramp", ramp, Rate));
    audio->Play(src);
    Rendered first = Render(*audio, Rate / 2);
    audio->Play(src);
    Rendered again = Render(*audio, 512);
    EXPECT_GT(first.Left.back(), 0.2f);
    EXPECT_LT(std::fabs(again.Left[100]), 0.05f);
}

TEST_F(Loopback, BadArgumentsAreHarmless) {
    auto src = audio->CreateSource();
    auto empty = audio->CreateClip("empty", {}, 0);
    EXPECT_NE(empty, 0u);
    audio->SetClip(src, empty);
    audio->SetPitch(src, -3.0f);
    audio->SetPitch(src, NAN);
    audio->SetVolume(src, -1.0f);
    EXPECT_EQ(audio->Volume(src), 0.0f);
    audio->Play(src);
    audio->SetClip(src, 9999); // unknown clip detaches
    audio->Play(src);
    EXPECT_FALSE(audio->IsPlaying(src));
    // Unknown sources are ignored.
    audio->Play(0);
    audio->Play(12345);
    audio->SetVolume(12345, 1);
    EXPECT_FALSE(audio->IsPlaying(12345));
    EXPECT_EQ(audio->Volume(12345), 0.0f);
    Render(*audio, 256);
}

TEST_F(Loopback, TwoDevicesAtOnceKeepTheirOwnSources) {
    auto other = OpenAlAudio::OpenLoopback(Rate);
    ASSERT_NE(other, nullptr);
    // `other` is now the newest device; the first one must still reach its own sources.
    auto src = audio->CreateSource();
    audio->SetClip(src, audio->CreateClip("tone", Sine(441, 0.2f), Rate));
    audio->Play(src);
    other->CreateSource();
    EXPECT_EQ(Render(*other, 2048).Peak(), 0.0f);
    EXPECT_GT(Render(*audio, 2048).Peak(), 0.3f);
    EXPECT_TRUE(audio->IsPlaying(src));
    other.reset();
    EXPECT_TRUE(audio->IsPlaying(src));
}

TEST_F(Loopback, SourcesSwitchingClipsPlayTheRightOneWithoutNewAlSources) {
    // Effect voices take clip after clip in rotation; each play must sound its own clip, and once
    // every (source, clip) pairing has been seen no further AL source may be made or rebound.
    const auto low = audio->CreateClip("low", Sine(441, 0.05f), Rate);
    const auto high = audio->CreateClip("high", Sine(1323, 0.05f), Rate);
    const std::vector<Orvex::Platform::SourceId> voices = {audio->CreateSource(), audio->CreateSource(), audio->CreateSource()};
    const size_t window = Rate / 10; // each round renders 0.1 s: the 0.05 s clip plays out alone
    int madeAfterWarmUp = -1;
    for (int round = 0; round < 40; ++round) {
        const auto src = voices[static_cast<size_t>(round) % voices.size()];
        const bool isHigh = (round / 3) % 2 == 1;
        audio->SetClip(src, isHigh ? high : low);
        audio->SetVolume(src, 1);
        audio->Play(src);
        const Rendered r = Render(*audio, static_cast<int>(window));
        const int crossings = r.Crossings(0, window); // 22 for the low tone, 66 for the high one
        EXPECT_NEAR(crossings, isHigh ? 66 : 22, 3) << "round " << round;
        if (round == 12) madeAfterWarmUp = audio->AlSourceCount();
    }
    EXPECT_LE(audio->AlSourceCount(), 6);
    EXPECT_EQ(audio->AlSourceCount(), madeAfterWarmUp);
}

TEST_F(Loopback, VolumePitchAndLoopingSetBeforeTheClipStillApply) {
    const auto tone = audio->CreateClip("tone", Sine(441, 0.1f), Rate);
    const auto loud = audio->CreateSource(), quiet = audio->CreateSource();
    audio->SetVolume(quiet, 0.25f);
    audio->SetPitch(quiet, 2.0f);
    audio->SetLooping(quiet, true);
    audio->SetClip(loud, tone);
    audio->SetClip(quiet, tone);
    audio->Play(loud);
    const float loudPeak = Render(*audio, Rate / 5).Peak();
    audio->Play(quiet);
    const Rendered q = Render(*audio, Rate / 2); // 0.5 s: a looping clip of 0.05 s at pitch 2 still plays
    EXPECT_NEAR(q.Peak() / loudPeak, 0.25f, 0.03f);
    EXPECT_NEAR(q.Crossings(Rate / 4, Rate / 4 + Rate / 10), 88, 4); // 882 Hz over 0.1 s
    EXPECT_TRUE(audio->IsPlaying(quiet));
}
