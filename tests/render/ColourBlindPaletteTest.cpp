// The colour-blind enemy palette keeps the ten enemy colours apart for the common colour vision
// deficiencies, simulated with Machado, Oliveira and Fernandes' (2009) full-strength matrices
// and measured as CIE76 distances in CIELAB (D65).
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/Palette.h"

namespace {

using Orvex::Core::Color;
using Orvex::Game::EnemyKind;
using Orvex::Game::Palette;

using Matrix = std::array<std::array<double, 3>, 3>;
using Lab = std::array<double, 3>;

struct Vision {
    const char* Name;
    Matrix M; // on linear RGB
};

const Vision Visions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protan", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deutan", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritan", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Lab Seen(Color c, const Matrix& m) {
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double xyz[3] = {0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2],
                           0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2],
                           0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]};
    const double white[3] = {0.95047, 1.0, 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        double t = xyz[i] / white[i];
        f[i] = t > std::pow(6.0 / 29, 3) ? std::cbrt(t) : t / (3 * std::pow(6.0 / 29, 2)) + 4.0 / 29;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

double Distance(const Lab& a, const Lab& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

std::array<Color, 10> Colours(const Palette::EnemySet& s) {
    return {s.Wanderer, s.Grunt, s.Weaver, s.Square, s.SnakeHead, s.SnakeBody, s.BlackHole, s.Repulsar, s.Mayfly,
            s.Proto};
}

// The closest pair of the set as `v` sees it, and the closest any of them comes to the ship or a bullet.
std::pair<double, double> Closest(const Palette::EnemySet& s, const Vision& v) {
    auto c = Colours(s);
    double pairs = 1e9, others = 1e9;
    for (size_t i = 0; i < c.size(); ++i) {
        for (size_t j = i + 1; j < c.size(); ++j) pairs = std::min(pairs, Distance(Seen(c[i], v.M), Seen(c[j], v.M)));
        for (Color o : {Palette::Ship, Palette::Bullet})
            others = std::min(others, Distance(Seen(c[i], v.M), Seen(o, v.M)));
    }
    return {pairs, others};
}

} // namespace

TEST(ColourBlindPalette, EveryPairStaysApartUnderEachDeficiency) {
    for (const Vision& v : Visions) {
        auto [pairs, others] = Closest(Palette::ColourBlindEnemies, v);
        EXPECT_GE(pairs, 19.0) << v.Name;
        EXPECT_GE(others, 15.0) << v.Name;
    }
    // The measure is strict enough to tell: the normal palette fails it for red-green deficiencies.
    EXPECT_LT(Closest(Palette::NormalEnemies, Visions[1]).first, 5.0);
    EXPECT_LT(Closest(Palette::NormalEnemies, Visions[2]).first, 5.0);
}

TEST(ColourBlindPalette, ColoursAreBrightEnoughToGlowAndTheNormalSetIsTheKindsOwn) {
    for (Color c : Colours(Palette::ColourBlindEnemies)) {
        EXPECT_GE(std::max({c.r, c.g, c.b}), 0.95f);
        EXPECT_EQ(c.a, 1.0f);
    }
    for (int k = 0; k < Orvex::Game::EnemyKindCount; ++k) {
        auto kind = static_cast<EnemyKind>(k);
        EXPECT_EQ(Palette::NormalEnemies.For(kind), Palette::For(kind)) << k;
    }
    EXPECT_EQ(Palette::NormalEnemies.SnakeBody, Palette::SnakeBody);
    EXPECT_EQ(Palette::ColourBlindEnemies.For(EnemyKind::MiniSquare), Palette::ColourBlindEnemies.Square);
}
