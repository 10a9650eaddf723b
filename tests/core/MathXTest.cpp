/*
 * Checks angle, rotation and colour helpers on hand-worked cases, with small tolerances where
 * rounding enters.
 */
#include <gtest/gtest.h>

#include "core/MathX.h"

namespace MathX = Orvex::Core::MathX;
using Orvex::Core::Color;
using Orvex::Core::Vector2;

TEST(MathX, TurnTowardTakesTheShortWay) {
    struct Case {
        float a, target, maxDelta, expected;
    };
    // From 3.0 to -3.0 the short way is up by 2 pi - 6 = 0.2832, so the result is 3.2832 and is
    // not brought back below pi.
    const Case cases[] = {
        {0.1f, 2 * MathX::Pi - 0.1f, 10, -0.1f}, // through zero, not the long way
        {3.0f, -3.0f, 10, 3.2832f},              // past pi, unwrapped
        {0, 1, 0.25f, 0.25f},
        {0, -1, 0.25f, -0.25f},
        {0, MathX::Pi, 10, MathX::Pi}, // exactly opposite goes counter-clockwise
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MathX::TurnToward(c.a, c.target, c.maxDelta), c.expected, 1e-3f)
            << c.a << " -> " << c.target;
}

TEST(MathX, AnglesAndRotation) {
    // A zero vector has no direction; the answer is pinned to 0.
    EXPECT_EQ(MathX::ToAngle(Vector2{}), 0.0f);
    Vector2 r = MathX::Rotate({1, 0}, MathX::Pi / 2);
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);
    Vector2 f = MathX::FromAngle(MathX::Pi);
    EXPECT_NEAR(f.x, -1, 1e-6f);
}

TEST(MathX, HsvWrapsHueAndHandlesGrey) {
    auto near = [](Color a, Color b) {
        EXPECT_NEAR(a.r, b.r, 1e-5f);
        EXPECT_NEAR(a.g, b.g, 1e-5f);
        EXPECT_NEAR(a.b, b.b, 1e-5f);
        // Alpha is held to exactly 1 whatever b carries.
        EXPECT_EQ(a.a, 1.0f);
    };
    // Hue is counted in turns, so 1.25 and 0.25 are the same colour, as are -0.25 and 0.75.
    near(MathX::Hsv(1.25f, 0.8f, 0.9f), MathX::Hsv(0.25f, 0.8f, 0.9f));
    near(MathX::Hsv(-0.25f, 0.8f, 0.9f), MathX::Hsv(0.75f, 0.8f, 0.9f));
    near(MathX::Hsv(0.4f, 0, 0.3f), Color(0.3f, 0.3f, 0.3f));
    near(MathX::Hsv(0, 1, 1), Color(1, 0, 0));
    near(MathX::Hsv(1.0f / 3, 1, 1), Color(0, 1, 0));
    near(MathX::Hsv(2.0f / 3, 1, 1), Color(0, 0, 1));
    near(MathX::Hsv(0.5f, 1, 2), Color(0, 2, 2)); // not clamped
}
