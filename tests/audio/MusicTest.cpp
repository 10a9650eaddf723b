/*
 * Renders the background piece and checks its length, level, arrangement and exact samples. The
 * stepwise routine, which renders a bar a step and delivers the result in one last step, is
 * compared bit for bit with a plain mix of the same layers. Other tests skip rendering and examine
 * the layers that BarLayers fills in for one bar, telling instruments apart by wave shape and
 * starting cutoff, so changing those values in the music means changing the helpers here too.
 */
#include "audio/Music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Fingerprint.h"

namespace Orvex::Audio {
namespace {

using W = Synth::Wave;

// Steps a routine to its end. The count includes the final step, the one that returns false, so 16
// bars give 17.
std::vector<float> RenderAll(int* steps = nullptr) {
    std::vector<float> result;
    Music::Routine r = Music::Render(result);
    int n = 0;
    while (true) {
        ++n;
        const bool more = r.Step();
        if (!more) break;
        EXPECT_TRUE(result.empty()) << "the slot is filled only by the last step";
        // Keeps a routine that never ends from hanging the test.
        if (n > 100) break;
    }
    if (steps) *steps = n;
    return result;
}

struct Kinds {
    int kicks = 0, offbeats = 0, snares = 0, ticks = 0, bass = 0, arps = 0, pads = 0, leads = 0;
};

// Sorts a bar's layers by instrument. Wave shape alone is enough for kicks, arpeggio and lead;
// noise and saw are shared, so their starting cutoff decides. Anything that matches no rule fails
// the test, so a new instrument cannot slip by uncounted.
Kinds Count(const Music::Bar& bar) {
    Kinds k;
    for (int i = 0; i < bar.Count; ++i) {
        const Synth::Layer& l = bar.Layers[static_cast<size_t>(i)];
        if (l.Shape == W::Sine) ++k.kicks;
        else if (l.Shape == W::Noise && l.Cutoff0 == 9000) ++k.offbeats;
        else if (l.Shape == W::Noise && l.Cutoff0 == 3000) ++k.snares;
        else if (l.Shape == W::Noise && l.Cutoff0 == 10000) ++k.ticks;
        else if (l.Shape == W::Saw && l.Cutoff0 == 1400) ++k.bass;
        else if (l.Shape == W::Square) ++k.arps;
        else if (l.Shape == W::Saw && l.Cutoff0 == 900) ++k.pads;
        else if (l.Shape == W::Triangle) ++k.leads;
        else ADD_FAILURE() << "unexpected layer " << i;
    }
    return k;
}

// Returns frequencies in the order the layers were added, so comparing them with Notes checks the
// sequence as well as the pitches.
std::vector<float> Frequencies(const Music::Bar& bar, W wave, float cutoff0) {
    std::vector<float> f;
    for (int i = 0; i < bar.Count; ++i) {
        const Synth::Layer& l = bar.Layers[static_cast<size_t>(i)];
        if (l.Shape == wave && l.Cutoff0 == cutoff0) f.push_back(l.F0);
    }
    return f;
}

std::vector<float> Notes(std::initializer_list<int> notes) {
    std::vector<float> f;
    for (int n : notes) f.push_back(Synth::Midi(static_cast<float>(n)));
    return f;
}

TEST(Music, RendersSixteenBarsInSeventeenSteps) {
    int steps = 0;
    const std::vector<float> a = RenderAll(&steps);
    EXPECT_EQ(steps, 17);
    ASSERT_EQ(a.size(), 641455u);
    EXPECT_EQ(a.back(), 0.0f);
    // This sample lies inside the closing 110-sample fade, so a non-zero value shows that the end
    // tapers instead of being cut.
    EXPECT_NE(a[a.size() - 20], 0.0f);
    float peak = 0;
    for (float x : a) peak = std::max(peak, std::fabs(x));
    // 0.8 is the ceiling of the soft clip, 0.8 * tanh(...).
    EXPECT_LE(peak, 0.8f);
    EXPECT_GT(peak, 0.3f);
    // Every bar sounds, including the last.
    for (int bar = 0; bar < 16; ++bar) {
        // A bar is 641455 / 16, or about 40090.9 samples. Rounding down drifts by only some 14
        // samples by bar 15, so each window of 40000 stays within its own bar and inside the
        // buffer.
        const size_t c = static_cast<size_t>(bar * 40090);
        float m = 0;
        for (size_t i = c; i < c + 40000; ++i) m = std::max(m, std::fabs(a[i]));
        EXPECT_GT(m, 0.1f) << "bar " << bar;
    }

    EXPECT_EQ(Testing::Fingerprint(a), 0x0c02b46500beac03ull) << "the music changed; if that was meant, update this value";

    const std::vector<float> b = RenderAll();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

// The piece mixed the plain way: every layer of every bar with Synth::Tone, then finished whole.
std::vector<float> RenderPlain() {
    // Layers are added in bar order with one Synth. The order matters for a bitwise comparison,
    // because float addition gives different low bits when terms are regrouped.
    Synth s;
    std::vector<float> buf = Synth::Buffer(Music::Seconds);
    Music::Bar bar;
    for (int a = 0; a < Music::Bars; ++a) {
        Music::BarLayers(a, bar);
        for (int i = 0; i < bar.Count; ++i) s.Tone(buf, bar.Layers[static_cast<size_t>(i)]);
    }
    Music::FinishPiece(buf);
    return buf;
}

TEST(Music, RoutineMatchesThePlainMixBitForBit) {
    // The routine reuses recurring tones and clips finished bars early; neither may change a bit.
    const std::vector<float> routine = RenderAll();
    const std::vector<float> plain = RenderPlain();
    ASSERT_EQ(routine.size(), plain.size());
    size_t differ = 0;
    // Bytes are compared instead of values, so even 0 and -0 count as different.
    for (size_t i = 0; i < plain.size(); ++i) differ += std::memcmp(&routine[i], &plain[i], sizeof(float)) != 0;
    EXPECT_EQ(differ, 0u);
}

TEST(Music, RoutineEndsOnceAndLeavesTheResultAlone) {
    // Old contents show that the slot is left alone until the last step replaces it.
    std::vector<float> result = {1, 2, 3};
    Music::Routine r = Music::Render(result);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(r.Step());
    EXPECT_EQ(r.BarsRendered(), 16);
    EXPECT_EQ(result.size(), 3u);
    EXPECT_FALSE(r.Done());
    EXPECT_FALSE(r.Step());
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(result.size(), 641455u);
    // A marker value, so that another write by a step after the end would show.
    result[0] = 42;
    EXPECT_FALSE(r.Step());
    EXPECT_EQ(result[0], 42.0f);
}

TEST(Music, ArrangementGrowsBarByBar) {
    struct Case { int bar; Kinds expected; int layers; };
    // The bars chosen are the first and last of each section, except the opening, which has only
    // two. Layer totals are the sums of the kinds: 4 + 16 + 4 + 6 = 30 for the opening, 4 + 4 + 2
    // + 16 + 16 + 16 + 6 = 64 from bar 2, and four lead notes more, 68, from bar 8.
    const Case cases[] = {
        {0, {4, 0, 0, 16, 4, 0, 6, 0}, 30},   {1, {4, 0, 0, 16, 4, 0, 6, 0}, 30},
        {2, {4, 4, 2, 16, 16, 16, 6, 0}, 64}, {7, {4, 4, 2, 16, 16, 16, 6, 0}, 64},
        {8, {4, 4, 2, 16, 16, 16, 6, 4}, 68}, {15, {4, 4, 2, 16, 16, 16, 6, 4}, 68},
    };
    Music::Bar bar;
    for (const Case& c : cases) {
        Music::BarLayers(c.bar, bar);
        const Kinds k = Count(bar);
        const Kinds& e = c.expected;
        EXPECT_EQ(bar.Count, c.layers) << "bar " << c.bar;
        EXPECT_EQ(k.kicks, e.kicks) << "bar " << c.bar;
        EXPECT_EQ(k.offbeats, e.offbeats) << "bar " << c.bar;
        EXPECT_EQ(k.snares, e.snares) << "bar " << c.bar;
        EXPECT_EQ(k.ticks, e.ticks) << "bar " << c.bar;
        EXPECT_EQ(k.bass, e.bass) << "bar " << c.bar;
        EXPECT_EQ(k.arps, e.arps) << "bar " << c.bar;
        EXPECT_EQ(k.pads, e.pads) << "bar " << c.bar;
        EXPECT_EQ(k.leads, e.leads) << "bar " << c.bar;
        // Everything starts inside its own bar.
        const float c0 = Music::BarLength * static_cast<float>(c.bar);
        // Only the starts are bounded; how far a note rings on is not checked.
        for (int i = 0; i < bar.Count; ++i) {
            EXPECT_GE(bar.Layers[static_cast<size_t>(i)].Start, c0);
            EXPECT_LT(bar.Layers[static_cast<size_t>(i)].Start, c0 + Music::BarLength);
        }
    }
    // The arpeggio brightens and gets louder from bar 8 on.
    Music::BarLayers(7, bar);
    for (int i = 0; i < bar.Count; ++i)
        if (bar.Layers[static_cast<size_t>(i)].Shape == W::Square) {
            EXPECT_EQ(bar.Layers[static_cast<size_t>(i)].Cutoff0, 2200.0f);
            EXPECT_EQ(bar.Layers[static_cast<size_t>(i)].Volume, 0.08f);
        }
    Music::BarLayers(8, bar);
    for (int i = 0; i < bar.Count; ++i)
        if (bar.Layers[static_cast<size_t>(i)].Shape == W::Square) {
            EXPECT_EQ(bar.Layers[static_cast<size_t>(i)].Cutoff0, 4000.0f);
            EXPECT_EQ(bar.Layers[static_cast<size_t>(i)].Volume, 0.12f);
        }
}

TEST(Music, BassFollowsTheChords) {
    Music::Bar bar;
    Music::BarLayers(4, bar); // C: root 48, an octave down
    // The pattern uses three pitches: the low root 36, its octave 48 and the fifth 43, which is 36
    // + 7. G below has the same shape from 31.
    EXPECT_EQ(Frequencies(bar, W::Saw, 1400),
              Notes({36, 36, 48, 36, 36, 48, 36, 43, 36, 36, 48, 36, 36, 48, 43, 48}));
    Music::BarLayers(6, bar); // G
    EXPECT_EQ(Frequencies(bar, W::Saw, 1400),
              Notes({31, 31, 43, 31, 31, 43, 31, 38, 31, 31, 43, 31, 31, 43, 38, 43}));
    Music::BarLayers(0, bar); // A, on the beats only
    EXPECT_EQ(Frequencies(bar, W::Saw, 1400), Notes({33, 33, 33, 33}));
    Music::BarLayers(10, bar); // the second cycle: F again
    // Bar 10 comes eight bars after bar 2, whose chord is F; 29 is two octaves below the pad's 53.
    EXPECT_EQ(Frequencies(bar, W::Saw, 1400).front(), Synth::Midi(29));
}

TEST(Music, LeadPlaysTheMelodyInHalves) {
    Music::Bar bar;
    Music::BarLayers(8, bar);
    // The lead layers carry a starting cutoff of 0, so that is the value to match.
    EXPECT_EQ(Frequencies(bar, W::Triangle, 0), Notes({76, 74, 72, 74}));
    Music::BarLayers(9, bar);
    EXPECT_EQ(Frequencies(bar, W::Triangle, 0), Notes({76, 79, 76, 72}));
    Music::BarLayers(15, bar);
    EXPECT_EQ(Frequencies(bar, W::Triangle, 0), Notes({76, 79, 76, 72}));
}

TEST(Music, PadIsADetunedPair) {
    Music::Bar bar;
    Music::BarLayers(2, bar); // F major
    const std::vector<float> f = Frequencies(bar, W::Saw, 900);
    ASSERT_EQ(f.size(), 6u);
    const int notes[] = {53, 57, 60};
    for (size_t i = 0; i < 3; ++i) {
        // Each chord note gives two neighbouring layers, the lower copy first, 0.3 percent or
        // about 5 cents to either side of the true pitch.
        EXPECT_EQ(f[2 * i], Synth::Midi(float(notes[i])) * 0.997f);
        EXPECT_EQ(f[2 * i + 1], Synth::Midi(float(notes[i])) * 1.003f);
    }
}

TEST(Music, FinishSoftClipsAndFadesOut) {
    std::vector<float> b(200, 1.0f);
    b[0] = 100;
    Music::FinishPiece(b);
    // Each sample x becomes 0.8 * tanh(0.9 * x): an input of 100 lands at practically 0.8, and an
    // input of 1 at about 0.573.
    EXPECT_FLOAT_EQ(b[0], 0.8f * float(std::tanh(90.0)));
    const float level = 0.8f * float(std::tanh(0.9));
    EXPECT_FLOAT_EQ(b[89], level);
    // Within the last 110 samples the gain is the number of samples still to come divided by 110.
    // Index 90 of 200 has 109 after it, index 89 has 110 and keeps full level, and the last has
    // none and becomes 0.
    EXPECT_FLOAT_EQ(b[90], level * 109.0f / 110.0f);
    EXPECT_FLOAT_EQ(b[198], level / 110.0f);
    EXPECT_EQ(b[199], 0.0f);

    std::vector<float> tiny(5, 1.0f); // shorter than the fade
    Music::FinishPiece(tiny);
    EXPECT_EQ(tiny[4], 0.0f);
    // The same rule counts from the end: four samples follow the first one, so it gets 4/110. The
    // fade must not reach back before the start of the buffer.
    EXPECT_FLOAT_EQ(tiny[0], level * 4.0f / 110.0f);
}

} // namespace
} // namespace Orvex::Audio
