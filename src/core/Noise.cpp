#include "core/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>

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

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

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

} // namespace Orvex::Core
