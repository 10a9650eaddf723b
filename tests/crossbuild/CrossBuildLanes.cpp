// The four-lane math on awkward values, checked against the scalar functions lane by lane in
// whichever build runs it (the wasm build has forms of its own), and hashed so that run.sh can
// compare native and wasm. Prints the hash; exits 1 on the first lane that differs.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "core/Lanes.h"
#include "core/PortableMath.h"
#include "core/PortableMathLanes.h"

namespace {

using namespace Orvex;
using Core::Lanes::F4;
using Core::Lanes::I4;

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

uint64_t hash = 14695981039346656037ull;
int failures = 0;

// NaN results are kept as one NaN: what a NaN carries is the engine's choice (Floor4's own are checked above).
void Keep(float f) { hash = (hash ^ (std::isnan(f) ? 0x7fc00000u : Bits(f))) * 1099511628211ull; }

void Expect(bool same, const char* what, float a, float b) {
    if (same || failures++ > 0) return;
    std::printf("%s: lanes differ at %a, %a\n", what, static_cast<double>(a), static_cast<double>(b));
}

// Floor4 as std::floor, a NaN kept bit for bit (a quiet or signalling payload of either sign).
void CheckFloor(F4 x) {
    const F4 f = Core::Floor4(x);
    for (int l = 0; l < 4; ++l) {
        Expect(Bits(f[l]) == (std::isnan(x[l]) ? Bits(x[l]) : Bits(std::floor(x[l]))), "Floor4", x[l], 0);
        Keep(f[l]);
    }
}

void CheckAtan2(F4 y, F4 x) {
    const F4 a = Core::Atan2x4(y, x);
    for (int l = 0; l < 4; ++l) {
        Expect(Bits(a[l]) == Bits(Core::Atan2(y[l], x[l])), "Atan2x4", y[l], x[l]);
        Keep(a[l]);
    }
}

void CheckSinCos(F4 x) {
    const Core::SineCosine4 r = Core::SinCos4(x);
    for (int l = 0; l < 4; ++l) {
        const Core::SineCosine sc = Core::SinCos(x[l]);
        Expect(Bits(r.Sin[l]) == Bits(sc.Sin) && Bits(r.Cos[l]) == Bits(sc.Cos), "SinCos4", x[l], 0);
        Keep(r.Sin[l]);
        Keep(r.Cos[l]);
    }
}

// Any and Bits of every mask of four lanes, each set lane holding a different non-zero value.
void CheckMasks() {
    for (int set = 0; set < 16; ++set) {
        I4 m{};
        for (int l = 0; l < 4; ++l)
            if (set >> l & 1) m[l] = -1;
        I4 odd = m & I4{1, INT32_MIN, 0x10000, 0x100};
        Expect(Core::Lanes::Any(m) == (set != 0) && Core::Lanes::Any(odd) == (set != 0), "Any", static_cast<float>(set), 0);
        Expect(Core::Lanes::Bits(m) == set, "Bits", static_cast<float>(set), 0);
    }
}

} // namespace

int main() {
    constexpr float Inf = std::numeric_limits<float>::infinity(), Max = std::numeric_limits<float>::max();
    constexpr uint32_t Sign = 0x80000000u;
    // Bit patterns over the whole line, both signs, NaN with payloads included.
    for (uint32_t u = 0; u < 0x80000000u; u += 65521)
        CheckFloor(F4{FromBits(u), FromBits(u | Sign), FromBits(0x7fffffffu - u), FromBits((0x7fffffffu - u) | Sign)});
    const float edges[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f),
                           0x1p-149f, -0x1p-149f, 0x1p23f - 0.5f, -0x1p23f + 0.5f, 0x1p23f + 1, -0x1p23f - 1,
                           2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 0x1p40f,
                           Max, -Max, Inf, -Inf, FromBits(0x7fc00000u), FromBits(0xffc00001u), FromBits(0x7f800001u),
                           FromBits(0xff812345u)};
    for (size_t i = 0; i + 4 <= std::size(edges); i += 4) CheckFloor(F4{edges[i], edges[i + 1], edges[i + 2], edges[i + 3]});

    // Ratios of every size in every quadrant, both near 1 (every table entry), |y| = |x|; then
    // zeros, infinities and NaN among ordinary lanes, which take the scalar rules.
    uint32_t s = 7;
    auto next = [&s] { return s = s * 1664525u + 1013904223u; };
    for (int i = 0; i < 40000; ++i) {
        F4 y, x;
        for (int l = 0; l < 4; ++l) {
            uint32_t a = next(), b = next();
            if (i % 2) a = (a & 0x807fffffu) | 0x3f000000u, b = (b & 0x807fffffu) | 0x3f000000u;
            y[l] = FromBits(a), x[l] = FromBits(b);
            if (std::isnan(y[l]) || std::isnan(x[l])) y[l] = x[l] = 1;
        }
        if (i % 7 == 0) y[i % 4] = -x[i % 4];
        CheckAtan2(y, x);
    }
    for (float odd : {0.0f, -0.0f, Inf, -Inf, FromBits(0x7fc00000u)})
        for (int l = 0; l < 4; ++l) {
            F4 y{0.5f, -2.5f, 1e6f, -3e-7f}, x{-1.5f, 2.0f, -4e-3f, 7.0f};
            y[l] = odd;
            CheckAtan2(y, x);
            CheckAtan2(x, y);
        }

    for (uint32_t u = 0; u < 0x4b800000u; u += 9973)
        CheckSinCos(F4{FromBits(u), FromBits(u | Sign), FromBits(0x4b7fffffu - u), FromBits((u * 13) % 0x4b800000u | Sign)});
    for (float odd : {Inf, -Inf, FromBits(0x7fc00000u), 0x1p24f, -0x1p30f, Max})
        for (int l = 0; l < 4; ++l) {
            F4 x{0.5f, -2.5f, 1e6f, 3.1415927f};
            x[l] = odd;
            CheckSinCos(x);
        }

    CheckMasks();
    std::printf("lanes hash %016" PRIx64 "\n", hash);
    return failures == 0 ? 0 : 1;
}
