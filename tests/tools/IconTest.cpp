// The icon: the ship's outline lit in the middle, a maskable one inside the safe circle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/Icon.h"

namespace {

using Orvex::Tools::Icon::Draw;

int Brightness(const std::vector<uint8_t>& rgba, int size, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
    return p[0] + p[1] + p[2];
}

// Brightest pixel outside the centred circle of `fraction` of the edge, and inside it.
std::pair<int, int> PeakOutsideInside(const std::vector<uint8_t>& rgba, int size, float fraction) {
    int outside = 0, inside = 0;
    const float c = size / 2.0f, r = fraction * size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool in = std::hypot(x + 0.5f - c, y + 0.5f - c) <= r;
            int& peak = in ? inside : outside;
            peak = std::max(peak, Brightness(rgba, size, x, y));
        }
    }
    return {outside, inside};
}

TEST(Icon, SizesOutsideTheRangeGiveNothing) {
    EXPECT_TRUE(Draw(Orvex::Tools::Icon::MinSize - 1, false).empty());
    EXPECT_TRUE(Draw(Orvex::Tools::Icon::MaxSize + 1, true).empty());
    EXPECT_TRUE(Draw(-5, false).empty());
}

TEST(Icon, OpaqueWithTheShipLitInTheMiddle) {
    for (int size : {16, 48, 192}) {
        const std::vector<uint8_t> rgba = Draw(size, false);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(size * size * 4));
        for (size_t i = 3; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 255);
        const auto [outside, inside] = PeakOutsideInside(rgba, size, 0.8f);
        EXPECT_GT(inside, 600) << size; // the white outline
        EXPECT_LT(outside, 300) << size; // only glow and the faint grid near the edge
    }
}

TEST(Icon, MaskableKeepsTheShipAndItsGlowInTheSafeCircle) {
    const int size = 192;
    const std::vector<uint8_t> rgba = Draw(size, true);
    const auto [outside, inside] = PeakOutsideInside(rgba, size, 0.8f);
    EXPECT_GT(inside, 600);
    // The corners hold nothing but the faint grid: outside the safe circle nothing is brighter.
    const int grid = PeakOutsideInside(rgba, size, 1.3f).first;
    EXPECT_GT(grid, 0);
    EXPECT_LE(outside, grid + 1);
    // The plain icon is drawn larger: its glow does cross that circle.
    EXPECT_GT(PeakOutsideInside(Draw(size, false), size, 0.8f).first, grid + 3);
}

} // namespace
