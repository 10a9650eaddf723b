/*
 * Pins the generator's exact output and how far each kind of draw moves its state. A helper
 * replays the bare xorshift32 recurrence from a saved state, so a draw's cost is counted from
 * outside. Every Rng starts from a fixed seed, so runs repeat exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Rng.h"

using Orvex::Core::Rng;

namespace {

// Steps a bare xorshift32 generator, to count how far a draw moved an Rng.
uint32_t StepsBetween(uint32_t from, uint32_t to, int limit = 8) {
    uint32_t x = from;
    for (int n = 0; n <= limit; ++n) {
        // Tested before stepping, so an unmoved state gives 0. A state not reached within limit
        // gives 999, which matches no expected count.
        if (x == to) return static_cast<uint32_t>(n);
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    return 999;
}

} // namespace

TEST(Rng, ZeroSeedIsReplaced) {
    Rng r(0);
    // Shifts and XORs of 0 give 0, so a zero state would never move.
    EXPECT_EQ(r.State(), 2654435769u);
}

TEST(Rng, KnownSequenceFromSeedOne) {
    Rng r(1);
    EXPECT_EQ(r.NextUInt(), 270369u);
    EXPECT_EQ(r.NextUInt(), 67634689u);
    EXPECT_EQ(r.NextUInt(), 2647435461u);
    EXPECT_EQ(r.NextUInt(), 307599695u);
    // Value keeps the draw's top 24 bits: 270369 / 256 rounds down to 1056, then scales by 2^-24.
    EXPECT_EQ(Rng(1).Value(), 1056.0f * 5.9604645e-8f);
}

TEST(Rng, EveryDrawTakesItsStepCount) {
    struct Case {
        const char* name;
        uint32_t steps;
        void (*draw)(Rng&);
    };
    // A reversed float range still costs one step, but an empty or reversed int range costs none.
    const Case cases[] = {
        {"NextUInt", 1, [](Rng& r) { r.NextUInt(); }},
        {"Value", 1, [](Rng& r) { r.Value(); }},
        {"Range float", 1, [](Rng& r) { r.Range(2.0f, -3.0f); }},
        {"Range int", 1, [](Rng& r) { r.Range(0, 1); }},
        {"Range int empty", 0, [](Rng& r) { r.Range(5, 5); }},
        {"Range int reversed", 0, [](Rng& r) { r.Range(7, 3); }},
        {"Chance 0", 1, [](Rng& r) { r.Chance(0); }},
        {"Chance 1", 1, [](Rng& r) { r.Chance(1); }},
        {"Angle", 1, [](Rng& r) { r.Angle(); }},
        {"OnUnitCircle", 1, [](Rng& r) { r.OnUnitCircle(); }},
        {"InsideUnitCircle", 2, [](Rng& r) { r.InsideUnitCircle(); }},
    };
    for (const Case& c : cases) {
        Rng r(12345);
        uint32_t before = r.State();
        c.draw(r);
        EXPECT_EQ(StepsBetween(before, r.State()), c.steps) << c.name;
    }
}

TEST(Rng, IntegerRangeEdges) {
    Rng r(99);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(7, 3), 7);
    EXPECT_EQ(r.Range(0, 1), 0);
    for (int i = 0; i < 1000; ++i) {
        int v = r.Range(-3, 4);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 4);
    }
}

TEST(Rng, ChanceExtremesAndValueBounds) {
    Rng r(7);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(r.Chance(0));
        EXPECT_TRUE(r.Chance(1));
        float v = r.Value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(Rng, InsideUnitCircleRadiusIsRootOfFirstValue) {
    Rng a(4242), b(4242);
    auto p = a.InsideUnitCircle();
    // b's first Value equals the draw behind a's radius. The root spreads points evenly by area:
    // 0.25 gives radius 0.5, which encloses a quarter of the disc.
    float r = std::sqrt(b.Value());
    EXPECT_NEAR(p.Magnitude(), r, 1e-6f);
    EXPECT_LT(p.Magnitude(), 1.0f);
}

TEST(Rng, SameSeedSameAnswers) {
    Rng a(31337), b(31337);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.Range(-1.0f, 1.0f), b.Range(-1.0f, 1.0f));
        EXPECT_EQ(a.Range(0, 17), b.Range(0, 17));
    }
}
