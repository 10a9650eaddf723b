#include "core/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "core/PortableMathLanes.h"

namespace Orvex::Core {
namespace {

// A fixed permutation of 0..255, built once from a small LCG so no table has
// to be typed out.
constexpr std::array<uint8_t, 512> MakePermutation() {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    uint32_t s = 0x4F52u;
    for (int i = 255; i > 0; --i) {
        s = s * 1664525u + 1013904223u;
        int j = static_cast<int>((s >> 8) % static_cast<uint32_t>(i + 1));
        uint8_t t = p[i]; p[i] = p[j]; p[j] = t;
    }
    std::array<uint8_t, 512> out{};
    for (int i = 0; i < 512; ++i) out[i] = p[i & 255];
    return out;
}

constexpr std::array<uint8_t, 512> Perm = MakePermutation();

template <class T>
T Fade(T t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Eight directions: the axes and the diagonals. The hashes come in no order a branch predictor
// could learn, so the case is picked with sign flips and integer selects: a negation is exactly
// a flip of the sign bit, and the diagonal's one addition is the same whether kept or not.
float Grad(uint8_t hash, float x, float y) {
    const uint32_t bx = __builtin_bit_cast(uint32_t, x), by = __builtin_bit_cast(uint32_t, y);
    const uint32_t flipX = static_cast<uint32_t>(hash & 1) << 31, flipY = static_cast<uint32_t>(hash & 2) << 30;
    const float diagonal = __builtin_bit_cast(float, bx ^ flipX) + __builtin_bit_cast(float, by ^ flipY);
    const uint32_t axis = ((hash & 2) ? by : bx) ^ flipX;
    const uint32_t onAxis = 0u - static_cast<uint32_t>((hash >> 2) & 1);
    return __builtin_bit_cast(float, (axis & onAxis) | (__builtin_bit_cast(uint32_t, diagonal) & ~onAxis));
}

// Grad of four hashes, one a lane.
Lanes::F4 Grad4(Lanes::I4 hash, Lanes::F4 x, Lanes::F4 y) {
    const Lanes::I4 bx = (Lanes::I4)x, by = (Lanes::I4)y;
    const Lanes::I4 flipX = (hash & 1) << 31, flipY = (hash & 2) << 30;
    const Lanes::I4 diagonal = (Lanes::I4)((Lanes::F4)(bx ^ flipX) + (Lanes::F4)(by ^ flipY));
    const Lanes::I4 alongY = -((hash >> 1) & 1), onAxis = -((hash >> 2) & 1);
    const Lanes::I4 axis = ((by & alongY) | (bx & ~alongY)) ^ flipX;
    return (Lanes::F4)((axis & onAxis) | (diagonal & ~onAxis));
}

// floor(v) mod 256 as a lattice index; exact for every finite float, where a cast to int overflows.
int Lattice(float floored) {
    if (std::fabs(floored) < 2147483648.0f) return static_cast<int>(floored) & 255;
    float m = std::fmod(floored, 256.0f);
    if (m < 0) m += 256.0f;
    return static_cast<int>(m) & 255;
}

} // namespace

float Noise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    int xi = Lattice(fx), yi = Lattice(fy);
    float dx = x - fx, dy = y - fy;
    float u = Fade(dx), v = Fade(dy);

    uint8_t aa = Perm[Perm[xi] + yi], ab = Perm[Perm[xi] + yi + 1];
    uint8_t ba = Perm[Perm[xi + 1] + yi], bb = Perm[Perm[xi + 1] + yi + 1];

    float x1 = Grad(aa, dx, dy) + (Grad(ba, dx - 1, dy) - Grad(aa, dx, dy)) * u;
    float x2 = Grad(ab, dx, dy - 1) + (Grad(bb, dx - 1, dy - 1) - Grad(ab, dx, dy - 1)) * u;
    float n = x1 + (x2 - x1) * v; // about -1..1
    float r = n * 0.5f + 0.5f;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

Lanes::F4 Noise4(Lanes::F4 x, Lanes::F4 y) {
    using Lanes::F4, Lanes::I4, Lanes::Select;
    // Lanes whose floor does not fit an int, and those that are not finite (NaN compares false),
    // go the scalar way.
    const I4 magnitude = Lanes::I4{} + INT32_MAX;
    const F4 fits = Lanes::Splat(2147483648.0f);
    if (Lanes::Bits(((F4)((I4)x & magnitude) < fits) & ((F4)((I4)y & magnitude) < fits)) != 15)
        return F4{Noise(x[0], y[0]), Noise(x[1], y[1]), Noise(x[2], y[2]), Noise(x[3], y[3])};
    const F4 fx = Floor4(x), fy = Floor4(y);
    const I4 xi = __builtin_convertvector(fx, I4) & 255, yi = __builtin_convertvector(fy, I4) & 255;
    const F4 dx = x - fx, dy = y - fy;
    const F4 u = Fade(dx), v = Fade(dy);

    I4 aa, ab, ba, bb;
    for (int l = 0; l < 4; ++l) {
        const int a = Perm[static_cast<size_t>(xi[l])] + yi[l], b = Perm[static_cast<size_t>(xi[l] + 1)] + yi[l];
        aa[l] = Perm[static_cast<size_t>(a)], ab[l] = Perm[static_cast<size_t>(a + 1)];
        ba[l] = Perm[static_cast<size_t>(b)], bb[l] = Perm[static_cast<size_t>(b + 1)];
    }

    const F4 x1 = Grad4(aa, dx, dy) + (Grad4(ba, dx - 1.0f, dy) - Grad4(aa, dx, dy)) * u;
    const F4 x2 = Grad4(ab, dx, dy - 1.0f) + (Grad4(bb, dx - 1.0f, dy - 1.0f) - Grad4(ab, dx, dy - 1.0f)) * u;
    const F4 n = x1 + (x2 - x1) * v;
    const F4 r = n * 0.5f + 0.5f;
    return Select(r < 0.0f, Lanes::Splat(0.0f), Select(r > 1.0f, Lanes::Splat(1.0f), r));
}

} // namespace Orvex::Core
