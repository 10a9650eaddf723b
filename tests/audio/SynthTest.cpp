#include "audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Orvex::Audio {
namespace {

using W = Synth::Wave;
constexpr float R = 22050.0f;

// A length that floors to exactly `samples` samples.
float Samples(int samples) { return (static_cast<float>(samples) + 0.5f) / R; }

// Square with duty 2 is +1 at every phase, so the buffer shows the gain alone.
std::vector<float> Envelope(int samples, float attack, float decay, size_t bufferSize) {
    Synth s;
    std::vector<float> buf(bufferSize, 0.0f);
    s.Tone(buf, 0, Samples(samples), W::Square, 100, 100, 1, attack, decay, 0, 0, 2, 0, 0);
    return buf;
}

TEST(Synth, BufferAndMidi) {
    EXPECT_EQ(Synth::Buffer(0.5f).size(), 11025u);
    EXPECT_EQ(Synth::Buffer(0.0001f).size(), 3u);
    EXPECT_EQ(Synth::Buffer(0.09f).size(), 1985u);
    EXPECT_TRUE(Synth::Buffer(0).empty());
    EXPECT_TRUE(Synth::Buffer(-1).empty());
    for (float x : Synth::Buffer(0.01f)) EXPECT_EQ(x, 0.0f);

    EXPECT_EQ(Synth::Midi(69), 440.0f);
    EXPECT_EQ(Synth::Midi(57), 220.0f);
    EXPECT_EQ(Synth::Midi(81), 880.0f);
    EXPECT_NEAR(Synth::Midi(60), 261.6256f, 1e-3f);
    EXPECT_NEAR(Synth::Midi(69.5f), 440.0f * std::pow(2.0f, 1.0f / 24.0f), 1e-3f);
}

TEST(Synth, DivideByRateIsTheFloatDivision) {
    // Every float in [1, 2), whose quotients cover every rounding case up to a power of two,
    // then a spread over all exponents the synthesiser meets.
    size_t wrong = 0;
    for (uint32_t m = 0; m < (1u << 23); ++m) {
        float x;
        const uint32_t bits = 0x3F800000u | m;
        std::memcpy(&x, &bits, 4);
        wrong += Synth::DivideByRate(x) != x / R;
    }
    for (uint32_t bits = 0x00800000u; bits < 0x7F000000u; bits += 9973) {
        float x;
        std::memcpy(&x, &bits, 4);
        wrong += Synth::DivideByRate(x) != x / R;
        wrong += Synth::DivideByRate(-x) != -x / R;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Synth::DivideByRate(0), 0.0f);
}

TEST(Synth, NoiseIsSeededXorshift) {
    Synth a, b;
    EXPECT_EQ(a.NoiseState(), 22222u);
    // 22222 xorshifted once (13, 17, 5) is 1374414818; its low 24 bits are 15460322.
    EXPECT_EQ(a.Noise(), 15460322.0f / 8388608.0f - 1.0f);
    EXPECT_EQ(a.NoiseState(), 1374414818u);
    b.Noise();
    float lo = 1, hi = -1;
    for (int i = 0; i < 100000; ++i) {
        const float x = a.Noise();
        ASSERT_EQ(x, b.Noise());
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_LT(lo, -0.999f);
    EXPECT_GT(hi, 0.999f);
}

TEST(Synth, OscUsesOnlyTheFractionalPhase) {
    Synth s;
    struct Case { W wave; float phase, duty, expected; };
    const Case cases[] = {
        {W::Square, 0.3f, 0.5f, 1},     {W::Square, 1.7f, 0.5f, -1},   {W::Square, 0.5f, 0.5f, -1},
        {W::Square, -0.25f, 0.5f, -1},  {W::Saw, 0.25f, 0.5f, -0.5f},  {W::Saw, 3.25f, 0.5f, -0.5f},
        {W::Saw, -0.25f, 0.5f, 0.5f},   {W::Triangle, 0.25f, 0, 0},     {W::Triangle, 0.5f, 0, 1},
        {W::Triangle, 2.75f, 0, 0},     {W::Triangle, 0, 0, -1},        {W::Sine, 1.25f, 0, 1},
        {W::Sine, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(s.Osc(c.wave, c.phase, c.duty), c.expected, 1e-6f)
            << "wave " << int(c.wave) << " phase " << c.phase;
    EXPECT_EQ(s.NoiseState(), Synth::NoiseSeed) << "pitched waves must not draw noise";

    Synth t;
    const float expected = t.Noise();
    EXPECT_EQ(s.Osc(W::Noise, 0.3f, 0.5f), expected);
    EXPECT_EQ(s.Osc(static_cast<W>(9), 0.3f, 0.5f), t.Noise()) << "unknown waves fall back to noise";
}

TEST(Synth, AttackStartsAtZeroAndDecayStartsAtOne) {
    const auto none = Envelope(1000, 0, 1000, 1000);
    EXPECT_EQ(none[0], 0.0f);
    EXPECT_EQ(none[1], 1.0f);
    EXPECT_LT(none[2], 1.0f);
    EXPECT_GT(none[2], 0.9999f);

    // 10 samples of attack: a linear rise i/10, then full level.
    const auto ten = Envelope(1000, 10.4f / R, 1000, 1000);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(ten[static_cast<size_t>(i)], static_cast<float>(i) / 10.0f);
    EXPECT_EQ(ten[10], 1.0f);

    // The level falls to e^-3 once per decay time.
    const auto fast = Envelope(5000, 0, 0.1f, 5000);
    EXPECT_NEAR(fast[1 + 2205], std::exp(-3.0f), 1e-4f);
    // A negative decay means the tone's own length.
    const auto own = Envelope(4410, 0, -1, 4410);
    EXPECT_NEAR(own[1 + 2205], std::exp(-1.5f), 1e-4f);
}

TEST(Synth, EndFadeCoversTheLast87Samples) {
    const float d = std::exp(-3.0 / (1000.0 * 22050.0)); // decay over 1000 s: nearly flat
    const auto b = Envelope(100, 0, 1000, 120);
    auto level = [&](int i) { return std::pow(d, static_cast<float>(i - 1)); };
    EXPECT_FLOAT_EQ(b[12], level(12));
    EXPECT_FLOAT_EQ(b[13], level(13) * 87.0f / 88.0f);
    EXPECT_FLOAT_EQ(b[50], level(50) * 50.0f / 88.0f);
    EXPECT_FLOAT_EQ(b[99], level(99) * 1.0f / 88.0f);
    for (size_t i = 100; i < b.size(); ++i) EXPECT_EQ(b[i], 0.0f);
}

TEST(Synth, ToneAddsAndStopsAtTheBufferEnd) {
    Synth s, reference;
    std::vector<float> buf(100, 0.25f);
    // 60 noise samples from sample 50: only 50 fit, and only those may draw noise.
    s.Tone(buf, 50.5f / R, Samples(60), W::Noise, 1, 1, 1, 0, 1000, 0, 0, 0.5f, 0, 0);
    EXPECT_EQ(buf.size(), 100u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(buf[static_cast<size_t>(i)], 0.25f);
    for (int i = 0; i < 50; ++i) reference.Noise();
    EXPECT_EQ(s.NoiseState(), reference.NoiseState());

    // Shorter than a sample, or starting past the end: nothing at all.
    std::vector<float> quiet(10, 0.0f);
    s.Tone(quiet, 0, 0.5f / R, W::Noise, 1, 1, 1, 0, -1, 0, 0, 0.5f, 0, 0);
    s.Tone(quiet, 1.0f, 1.0f, W::Noise, 1, 1, 1, 0, -1, 0, 0, 0.5f, 0, 0);
    for (float x : quiet) EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(s.NoiseState(), reference.NoiseState());
}

TEST(Synth, PitchGlidesExponentially) {
    Synth s;
    // A saw rises by 2 f / R per sample between wraps, which reveals the instantaneous frequency.
    std::vector<float> buf(22050, 0.0f);
    s.Tone(buf, 0, 1.0f, W::Saw, 100, 400, 1, 0, 100000, 0, 0, 0.5f, 0, 0);
    auto freq = [&](size_t i) {
        float step = buf[i + 1] - buf[i];
        if (step < 0) step += 2; // the saw wrapped
        return step * R / 2.0f;
    };
    auto expected = [](size_t i) { return 100.0f * std::pow(4.0f, static_cast<float>(i + 1) / R); };
    for (size_t i : {10u, 5000u, 11025u, 21900u}) EXPECT_NEAR(freq(i), expected(i), 0.5f) << "sample " << i;
    EXPECT_NEAR(freq(11025), 200.0f, 0.5f) << "the glide is geometric, not linear";
}

TEST(Synth, VibratoModulatesThePitch) {
    Synth s;
    std::vector<float> buf(22050, 0.0f);
    s.Tone(buf, 0, 1.0f, W::Saw, 200, 200, 1, 0, 100000, 1, 0.1f, 0.5f, 0, 0);
    auto freq = [&](size_t i) {
        float step = buf[i + 1] - buf[i];
        if (step < 0) step += 2;
        return step * R / 2.0f;
    };
    EXPECT_NEAR(freq(5512), 220.0f, 0.5f); // a quarter cycle of 1 Hz: +10 %
    EXPECT_NEAR(freq(16537), 180.0f, 0.5f);
}

TEST(Synth, OnePoleLowPass) {
    Synth s;
    std::vector<float> buf(10, 0.0f);
    // Constant input 1 through a fixed 1000 Hz cutoff: y_k = 1 - (1 - a)^(k + 1).
    s.Tone(buf, 0, Samples(200), W::Square, 100, 100, 1, 0, 100000, 0, 0, 2, 1000, 1000);
    const float a = 6.2831855f * 1000.0f / R;
    EXPECT_NEAR(buf[1], 1 - (1 - a) * (1 - a), 1e-6f);
    EXPECT_NEAR(buf[5], 1 - std::pow(1 - a, 6.0f), 1e-6f);

    // A cutoff above R / 2pi passes the input unchanged.
    Synth t;
    std::vector<float> open(10, 0.0f);
    t.Tone(open, 0, Samples(200), W::Square, 100, 100, 1, 0, 100000, 0, 0, 2, 20000, 20000);
    EXPECT_EQ(open[1], 1.0f);

    // A low cutoff takes most of the energy out of a bright saw.
    auto energy = [](float cutoff) {
        Synth u;
        std::vector<float> b(22050, 0.0f);
        u.Tone(b, 0, 1.0f, W::Saw, 2000, 2000, 1, 0, 100000, 0, 0, 0.5f, cutoff, cutoff);
        double e = 0;
        for (float x : b) e += double(x) * x;
        return e;
    };
    EXPECT_LT(energy(100), 0.05 * energy(0));
}

TEST(Synth, NoiseBurstIsANoiseTone) {
    Synth a, b;
    std::vector<float> x(3000, 0.0f), y(3000, 0.0f);
    a.NoiseBurst(x, 0.01f, 0.1f, 4000, 300, 0.7f, 0.002f, 0.05f);
    b.Tone(y, 0.01f, 0.1f, W::Noise, 1, 1, 0.7f, 0.002f, 0.05f, 0, 0, 0.5f, 4000, 300);
    EXPECT_EQ(x, y);
    EXPECT_EQ(a.NoiseState(), b.NoiseState());
}

TEST(Synth, EchoIsAFeedbackComb) {
    struct Case { float delay; size_t size; std::vector<float> expected; };
    const Case cases[] = {
        {0, 5, {1, 0.5f, 0.25f, 0.125f, 0.0625f}},       // delay 0 acts as one sample
        {2.5f / R, 6, {1, 0, 0.5f, 0, 0.25f, 0}},        // repeats every two samples
        {5.5f / R, 5, {1, 0, 0, 0, 0}},                  // as long as the buffer: nothing
        {1.0f, 5, {1, 0, 0, 0, 0}},                      // longer than the buffer: nothing
    };
    for (const Case& c : cases) {
        std::vector<float> b(c.size, 0.0f);
        b[0] = 1;
        Synth::Echo(b, c.delay, 0.5f);
        EXPECT_EQ(b, c.expected) << "delay " << c.delay;
    }
    std::vector<float> empty;
    Synth::Echo(empty, 0, 0.5f);
}

TEST(Synth, FinishClipsThenNormalises) {
    std::vector<float> zeros(100, 0.0f);
    Synth::Finish(zeros, 0.8f);
    for (float x : zeros) EXPECT_EQ(x, 0.0f);

    std::vector<float> b = {2, 1, -0.5f, 0};
    Synth::Finish(b, 0.5f);
    const double k = 0.5 / std::tanh(2.0);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_FLOAT_EQ(b[1], float(std::tanh(1.0) * k));
    EXPECT_FLOAT_EQ(b[2], float(-std::tanh(0.5) * k));
    EXPECT_EQ(b[3], 0.0f);

    // Negative peaks count by magnitude.
    std::vector<float> n = {-3, 0.1f};
    Synth::Finish(n, 0.9f);
    EXPECT_EQ(n[0], -0.9f);

    // Below 1e-4 it is only clipped, never blown up.
    std::vector<float> faint = {5e-5f, -2e-5f};
    Synth::Finish(faint, 1.0f);
    EXPECT_FLOAT_EQ(faint[0], 5e-5f);

    std::vector<float> empty;
    Synth::Finish(empty, 1.0f);
}

} // namespace
} // namespace Orvex::Audio
