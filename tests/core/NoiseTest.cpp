// The noise against a plain reference built the long way: a branch per direction and the lattice
// index by fmod everywhere.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/Noise.h"
#include "core/Rng.h"

namespace Orvex::Core {
namespace {

std::array<uint8_t, 512> Permutation() {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    uint32_t s = 0x4F52u;
    for (int i = 255; i > 0; --i) {
        s = s * 1664525u + 1013904223u;
        const int j = static_cast<int>((s >> 8) % static_cast<uint32_t>(i + 1));
        std::swap(p[i], p[j]);
    }
    std::array<uint8_t, 512> out{};
    for (int i = 0; i < 512; ++i) out[i] = p[i & 255];
    return out;
}

float Grad(uint8_t hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

int Lattice(float floored) {
    float m = std::fmod(floored, 256.0f);
    if (m < 0) m += 256.0f;
    return static_cast<int>(m) & 255;
}

float ReferenceNoise(float x, float y) {
    static const std::array<uint8_t, 512> perm = Permutation();
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const int xi = Lattice(fx), yi = Lattice(fy);
    const float dx = x - fx, dy = y - fy;
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const float u = fade(dx), v = fade(dy);
    const uint8_t aa = perm[perm[xi] + yi], ab = perm[perm[xi] + yi + 1];
    const uint8_t ba = perm[perm[xi + 1] + yi], bb = perm[perm[xi + 1] + yi + 1];
    const float x1 = Grad(aa, dx, dy) + (Grad(ba, dx - 1, dy) - Grad(aa, dx, dy)) * u;
    const float x2 = Grad(ab, dx, dy - 1) + (Grad(bb, dx - 1, dy - 1) - Grad(ab, dx, dy - 1)) * u;
    const float n = x1 + (x2 - x1) * v;
    const float r = n * 0.5f + 0.5f;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Lattice points and their neighbours (where the directions meet zeros), negative and huge
// coordinates (past the reach of an int, and round 2^23, where every float becomes whole), and a
// spread of ordinary ones.
std::vector<float> Coordinates() {
    std::vector<float> xs{8388607.5f, 8388608.0f, -8388607.5f, -8388608.0f, 4194303.75f, -4194303.75f,
                          std::nextafter(0.0f, 1.0f), -std::nextafter(0.0f, 1.0f), -0.5f, -1e-7f,
                          0.0f, -0.0f, 1.0f, -1.0f, 255.0f, 256.0f, -256.0f, -257.5f, 0.5f, 1e-30f, -1e-30f,
                          std::nextafter(1.0f, 0.0f), std::nextafter(-3.0f, 0.0f), 2147483520.0f, 2147483648.0f,
                          -2147483648.0f, -2147483904.0f, 3e9f, -7.5e12f, 1e30f, -3.4e38f};
    Rng rng(99);
    for (int i = 0; i < 300; ++i) xs.push_back(rng.Range(-300.0f, 300.0f));
    for (int i = 0; i < 40; ++i) xs.push_back(static_cast<float>(rng.Range(-200, 200)) + 0.25f * static_cast<float>(i % 4));
    return xs;
}

TEST(Noise, MatchesThePlainReferenceBitForBit) {
    const std::vector<float> xs = Coordinates();
    for (size_t i = 0; i < xs.size(); ++i)
        for (size_t j = 0; j < xs.size(); j += 7) {
            const float x = xs[i], y = xs[(i + j) % xs.size()];
            ASSERT_EQ(Bits(Noise(x, y)), Bits(ReferenceNoise(x, y))) << x << " " << y;
        }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float odd : {nan, inf, -inf}) {
        EXPECT_EQ(Noise(odd, 1.5f), 0.5f);
        EXPECT_EQ(Noise(1.5f, odd), 0.5f);
    }
}

TEST(Noise, FourLanesGiveTheBitsOfOneByOne) {
    // Lanes one after another through the table, so that fours mix ordinary values with those
    // that are huge or not finite, and with the agents' kind of values (phase, age).
    std::vector<float> xs = Coordinates();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    xs.insert(xs.end(), {nan, inf, -inf, 37.25f, 12.5f, 99.99f});
    Rng rng(7);
    for (int i = 0; i < 200; ++i) xs.push_back(rng.Range(0.0f, 100.0f));
    for (size_t i = 0; i < xs.size(); ++i)
        for (size_t j = 1; j < xs.size(); j += 5) {
            Lanes::F4 x, y;
            for (int l = 0; l < 4; ++l) {
                x[l] = xs[(i + static_cast<size_t>(l)) % xs.size()];
                y[l] = xs[(i + j + static_cast<size_t>(l) * 3) % xs.size()];
            }
            const Lanes::F4 n = Noise4(x, y);
            for (int l = 0; l < 4; ++l) ASSERT_EQ(Bits(n[l]), Bits(Noise(x[l], y[l]))) << x[l] << " " << y[l];
        }
}

} // namespace
} // namespace Orvex::Core
