/*
 * Checks the colours and outlines the game draws with: the kind-to-colour lookup, the mirror
 * symmetry of the shape point lists, and the line segments a closed outline turns into. The first
 * two tests read the tables directly. The last draws into a LineBatch on headless graphics and
 * uses CappedSegment to turn a quad back into endpoints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "game/Palette.h"
#include "game/Shapes.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "RenderTestUtil.h"

using Orvex::Core::Color;
using Orvex::Core::Vector2;
using Orvex::Game::EnemyKind;
using Orvex::Game::Palette;
using Orvex::Game::Shapes;

TEST(Palette, ForMapsEveryKindAndUnknownToWhite) {
    // Kinds are raw ints so that values outside the enum can be cast in: -1, 10 and 1000 must give
    // white. Kinds 3 and 4 share one colour.
    struct Case {
        int kind;
        Color want;
    } cases[] = {
        {0, Palette::Wanderer}, {1, Palette::Grunt},     {2, Palette::Weaver},   {3, Palette::Square},
        {4, Palette::Square},   {5, Palette::SnakeHead}, {6, Palette::BlackHole}, {7, Palette::Repulsar},
        {8, Palette::Mayfly},   {9, Palette::Proto},     {10, {1, 1, 1, 1}},     {-1, {1, 1, 1, 1}},
        {1000, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Palette::For(static_cast<EnemyKind>(c.kind)), c.want) << c.kind;
    EXPECT_NE(Palette::For(EnemyKind::Snake), Palette::SnakeBody);
    EXPECT_EQ(Palette::Orvex, (Color{1.0f, 0.62f, 0.15f, 1.0f}));
}

TEST(Shapes, OutlinesAreMirrorSymmetricExceptBlade) {
    auto symmetric = [](std::span<const Vector2> pts) {
        // Mirrors across the x axis and ignores point order: (1, 2) needs (1, -2) somewhere in the
        // list, and a point with y = 0 is its own partner.
        return std::all_of(pts.begin(), pts.end(), [&](Vector2 p) {
            return std::find(pts.begin(), pts.end(), Vector2{p.x, -p.y}) != pts.end();
        });
    };
    EXPECT_TRUE(symmetric(Shapes::Ship));
    EXPECT_TRUE(symmetric(Shapes::Diamond));
    EXPECT_TRUE(symmetric(Shapes::Square));
    EXPECT_TRUE(symmetric(Shapes::Bowtie));
    EXPECT_TRUE(symmetric(Shapes::Triangle));
    EXPECT_TRUE(symmetric(Shapes::Repulsar));
    EXPECT_TRUE(symmetric(Shapes::Mayfly));
    EXPECT_FALSE(symmetric(Shapes::Blade));
}

TEST(Shapes, ClosedShipHasSixSegmentsEndingInTheNotch) {
    Orvex::Platform::Headless::HeadlessGraphics gfx;
    Orvex::Render::LineBatch batch(gfx, 1, 16);
    // At the origin with angle 0 and scale 1, the drawn endpoints are the outline's own
    // coordinates, so the numbers below compare directly with the table.
    batch.Shape(Shapes::Ship, {0, 0}, 0, 1.0f, Palette::Ship, 0.01f, true);
    ASSERT_EQ(batch.Count(), 6);
    const auto last = Orvex::Render::TestUtil::CappedSegment(batch, 5);
    EXPECT_NEAR(last.A.x, 0.15f, 1e-4f);
    EXPECT_NEAR(last.A.y, 0.0f, 1e-4f);
    EXPECT_NEAR(last.B.x, 1.25f, 1e-4f);
    EXPECT_NEAR(last.B.y, 0.42f, 1e-4f);
}
