/*
 * Checks the effect buffers for length, peak, repeatability and sound character, and the hum loop
 * for a clean join. The fixture builds one bank before its first test and frees it after the last,
 * so its tests share the same buffers and must leave them unchanged. Tests about repeatability or
 * noise order render again from their own Synth or a second build and compare with that bank.
 */
#include "audio/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Fingerprint.h"

namespace Orvex::Audio {
namespace {

using Game::Sfx;

// Largest magnitude in samples from up to but not including to. The end is clamped to the buffer,
// so the default reads to the end, and an empty range gives 0.
float Peak(std::span<const float> b, size_t from = 0, size_t to = SIZE_MAX) {
    float m = 0;
    for (size_t i = from; i < std::min(to, b.size()); ++i) m = std::max(m, std::fabs(b[i]));
    return m;
}

class SoundBankTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bank = new SoundBank::Buffers(SoundBank::Build()); }
    static void TearDownTestSuite() { delete bank; bank = nullptr; }
    // Indexes by the enum's value, so the bank's order must be the order of Sfx.
    static const std::vector<float>& Of(Sfx s) { return (*bank)[static_cast<size_t>(s)]; }
    static SoundBank::Buffers* bank;
};
SoundBank::Buffers* SoundBankTest::bank = nullptr;

TEST_F(SoundBankTest, EveryEffectHasItsLengthAndPeak) {
    // Lengths are in samples at 22050 a second, rounded up: 0.09 s is 1984.5, hence 1985.
    struct Case { Sfx sfx; size_t samples; float peak; };
    const Case cases[] = {
        {Sfx::Fire, 1985, 0.5f},           {Sfx::EnemyDie, 9923, 0.75f},
        {Sfx::BigExplode, 30870, 0.9f},    {Sfx::PlayerDie, 57330, 0.95f},
        {Sfx::Bomb, 48510, 0.95f},         {Sfx::ExtraLife, 21499, 0.6f},
        {Sfx::ExtraBomb, 21499, 0.6f},     {Sfx::Multiplier, 7718, 0.6f},
        {Sfx::SpawnWanderer, 11025, 0.45f}, {Sfx::SpawnGrunt, 6616, 0.45f},
        {Sfx::SpawnWeaver, 8820, 0.4f},    {Sfx::SpawnSquare, 8820, 0.4f},
        {Sfx::SpawnSnake, 15435, 0.45f},   {Sfx::SpawnBlackHole, 22050, 0.6f},
        {Sfx::SpawnRepulsar, 11025, 0.45f}, {Sfx::SpawnMayfly, 13231, 0.35f},
        {Sfx::BlackHoleHit, 2205, 0.5f},   {Sfx::BlackHoleActivate, 15435, 0.7f},
        {Sfx::Deflect, 3308, 0.35f},       {Sfx::Respawn, 17640, 0.55f},
        {Sfx::GameStart, 26461, 0.6f},     {Sfx::GameOver, 44100, 0.6f},
    };
    // An effect added to the enum without a row here fails at once.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(Game::SfxCount));
    for (const Case& c : cases) {
        const auto& b = Of(c.sfx);
        EXPECT_EQ(b.size(), c.samples) << Game::SfxName(c.sfx);
        EXPECT_EQ(Peak(b), c.peak) << Game::SfxName(c.sfx);
    }
}

TEST_F(SoundBankTest, BuildsAreBitIdentical) {
    const SoundBank::Buffers again = SoundBank::Build();
    for (int i = 0; i < Game::SfxCount; ++i) {
        const auto& a = (*bank)[static_cast<size_t>(i)];
        const auto& b = again[static_cast<size_t>(i)];
        // Sizes must agree before memcmp, which reads a.size() floats from both buffers.
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << Game::SfxName(Sfx(i));
    }
}

TEST_F(SoundBankTest, SamplesArePinned) {
    uint64_t h = 1469598103934665603ull;
    // Each buffer's hash starts the next one's, so the order of the effects counts as well as
    // their samples.
    for (const auto& b : *bank) h = Testing::Fingerprint(b, h);
    EXPECT_EQ(h, 0x22615673ded6d55bull) << "an effect changed; if that was meant, update this value";
    EXPECT_EQ(Testing::Fingerprint(SoundBank::Hum()), 0x4255641f095733ecull);
}

TEST_F(SoundBankTest, EffectsShareOneNoiseSequence) {
    // The first effect starts from the seed; later noisy ones depend on everything drawn before them.
    Synth fresh;
    EXPECT_EQ(SoundBank::Render(fresh, Sfx::Fire), Of(Sfx::Fire));
    Synth other;
    EXPECT_NE(SoundBank::Render(other, Sfx::EnemyDie), Of(Sfx::EnemyDie));

    Synth replay;
    // The rendered buffers are thrown away; the loop runs for the noise they draw, which leaves
    // replay where the bank's Synth stood.
    for (int i = 0; i < static_cast<int>(Sfx::EnemyDie); ++i) SoundBank::Render(replay, Sfx(i));
    EXPECT_EQ(SoundBank::Render(replay, Sfx::EnemyDie), Of(Sfx::EnemyDie));
}

TEST_F(SoundBankTest, GameOverEchoesToTheEnd) {
    const auto& b = Of(Sfx::GameOver);
    // The last note starts at 1.12 s and is over by 1.72 s; only echoes sound after it.
    EXPECT_GT(Peak(b, 24696, 37926), 0.05f);
    // The margin of 100 samples, about 4.5 ms, keeps the note's own end out of the window.
    EXPECT_GT(Peak(b, 37926 + 100), 0.01f);
    EXPECT_GT(Peak(b, b.size() - 200), 0.0f);
    EXPECT_LT(Peak(b, 37926 + 100), Peak(b, 24696, 37926));
}

TEST_F(SoundBankTest, ArpeggiosRiseNoteByNote) {
    // Five notes 0.075 s (1653 samples) apart; each onset is louder than just before it.
    for (Sfx s : {Sfx::ExtraLife, Sfx::ExtraBomb}) {
        const auto& b = Of(s);
        EXPECT_LT(Peak(b, 0, 60), Peak(b, 200, 600)) << Game::SfxName(s);
        EXPECT_GT(Peak(b, 4 * 1653 + 50, 4 * 1653 + 600), 0.1f) << Game::SfxName(s);
    }
    // Both have the same length and peak, so the earlier table could not tell them apart.
    EXPECT_NE(Of(Sfx::ExtraLife), Of(Sfx::ExtraBomb));
}

TEST(SoundBank, HumLoopsWithoutASeam) {
    const std::vector<float> h = SoundBank::Hum();
    ASSERT_EQ(h.size(), 22050u);
    EXPECT_EQ(h[0], 0.0f);
    // In a loop the last sample is followed by h[0], so that step may be no larger than the
    // largest one inside the buffer.
    float maxStep = 0;
    for (size_t i = 1; i < h.size(); ++i) maxStep = std::max(maxStep, std::fabs(h[i] - h[i - 1]));
    EXPECT_LE(std::fabs(h[0] - h.back()), maxStep);
    EXPECT_LE(Peak(h), 0.63f);
    EXPECT_GT(Peak(h), 0.4f);
    EXPECT_EQ(h, SoundBank::Hum());
}

} // namespace
} // namespace Orvex::Audio
