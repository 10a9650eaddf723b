/*
 * Checks the small value types at their limits and samples the noise field densely. The vector,
 * colour and rectangle tests compare single results around a threshold, clamp or edge. The noise
 * test gathers range, mean and largest step in one sweep.
 */
#include <gtest/gtest.h>

#include "core/Color.h"
#include "core/Noise.h"
#include "core/Rect.h"
#include "core/Vector.h"

using namespace Orvex::Core;

TEST(Vector, NormaliseAndZeroThresholds) {
    // The two lengths bracket the cutoff: 0.000009 counts as zero, 0.00002 still normalises to
    // length 1.
    EXPECT_EQ(Vector2(0.000009f, 0).Normalized(), Vector2());
    EXPECT_NEAR(Vector2(0.00002f, 0).Normalized().x, 1.0f, 1e-6f);
    EXPECT_TRUE(Vector2(0.000009f, 0).IsZero());
    EXPECT_FALSE(Vector2(0.00002f, 0).IsZero());
    EXPECT_NEAR(Vector3(0, 3, 4).Normalized().z, 0.8f, 1e-6f);
}

TEST(Color, ScaleAndLerp) {
    EXPECT_EQ(Color(1, 0.5f, 0.25f, 1) * 0.5f, Color(0.5f, 0.25f, 0.125f, 0.5f));
    // t is clamped to 0..1, so 2 gives the end colour and -1 the start.
    EXPECT_EQ(Color::Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 2), Color(1, 1, 1, 1));
    EXPECT_EQ(Color::Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), -1), Color(0, 0, 0, 0));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 0.5f), Vector2(1, 2));
}

TEST(Rect, Corners) {
    Rect r = Rect::MinMax({-45, -34}, {45, 34});
    EXPECT_EQ(r.width, 90);
    EXPECT_EQ(r.Max(), Vector2(45, 34));
    EXPECT_TRUE(r.Contains({45, 34}));
    EXPECT_FALSE(r.Contains({45.01f, 0}));
}

TEST(Noise, SmoothBoundedAndCentred) {
    double sum = 0;
    int n = 0;
    float maxStep = 0;
    for (float y = 0; y < 20; y += 0.37f) {
        // Restarted for each row, so the jump from x = 50 back to 0 is not measured as a step.
        float prev = Noise(0, y);
        for (float x = 0; x < 50; x += 0.01f) {
            float v = Noise(x, y);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            maxStep = std::max(maxStep, std::abs(v - prev));
            prev = v;
            sum += v;
            ++n;
        }
    }
    EXPECT_NEAR(sum / n, 0.5, 0.05);
    EXPECT_LT(maxStep, 0.05f); // no jumps between nearby samples
}
