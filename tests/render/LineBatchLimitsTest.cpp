// The line batch at the edges of its numbers: segment counts up to INT_MAX, widths and
// glows too small for their reciprocals.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>

#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "RenderTestUtil.h"

namespace {

using Orvex::Core::Color;
using Orvex::Core::Vector2;
using Orvex::Platform::Headless::HeadlessGraphics;
using Orvex::Render::LineBatch;
using Orvex::Render::TestUtil::CappedSegment;

constexpr Color White{1, 1, 1, 1};

struct LineBatchLimits : ::testing::Test {
    HeadlessGraphics gfx;
    Orvex::Platform::MaterialId material = gfx.CreateMaterial("OrvexLine");
};

TEST_F(LineBatchLimits, HugeSegmentCountsFillTheBatchAndStop) {
    LineBatch batch(gfx, material, 100);
    const auto start = std::chrono::steady_clock::now();
    for (int segments : {INT_MAX, INT_MAX - 1, 1 << 30}) {
        batch.Clear();
        batch.Circle({0, 0}, 5, White, 0.1f, segments);
        EXPECT_EQ(batch.Count(), 100) << segments;
        batch.Clear();
        batch.Arc({0, 0}, 5, 0, 1, White, 0.1f, segments);
        EXPECT_EQ(batch.Count(), 100) << segments;
    }
    // Stopping at the batch's end is what keeps this quick; the old loop ran ~2^31 corners.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST_F(LineBatchLimits, ACircleCutShortKeepsItsCorners) {
    // Five lines of room for a circle of eight: the first five sides, at their own angles.
    LineBatch full(gfx, material, 16), cut(gfx, material, 5);
    full.Circle({1, 1}, 2, White, 0.1f, 8, 0.3f);
    cut.Circle({1, 1}, 2, White, 0.1f, 8, 0.3f);
    ASSERT_EQ(cut.Count(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(CappedSegment(cut, k).A, CappedSegment(full, k).A);
        EXPECT_EQ(CappedSegment(cut, k).B, CappedSegment(full, k).B);
    }
}

TEST_F(LineBatchLimits, TinyWidthsAndGlowsGiveFiniteVertices) {
    struct Case {
        float width, glow;
    };
    const Case cases[] = {{1e-39f, 4}, {1e-45f, 4}, {1e-30f, 1e-9f}, {1, 1e-39f}, {1e30f, 1e-39f}, {1e-38f, 1}};
    for (const Case& c : cases) {
        LineBatch batch(gfx, material, 4);
        batch.Glow = c.glow;
        batch.Line({-1000, 0}, {1000, 5}, White, c.width, true);
        batch.Circle({0, 0}, 1000, White, c.width, 3);
        ASSERT_EQ(batch.Count(), 4);
        for (const auto& v : batch.Vertices())
            for (float f : {v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.uv.z, v.uv.w})
                ASSERT_TRUE(std::isfinite(f)) << "width " << c.width << " glow " << c.glow;
    }
}

} // namespace
