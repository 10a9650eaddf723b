#include "core/PortableMath.h"

#include <cstdint>

namespace Orvex::Core {
namespace PortableMathDetail {
namespace {

// 2/pi in binary, 32 bits a word: a word of zeros for the integer part, then the bits after
// the point, enough for the largest float exponent plus a 96-bit window.
constexpr uint32_t TwoOverPiBits[9] = {
    0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
};

/// Bits first .. first+31 of 2/pi, first >= 0 (bit 1 is the first after the point).
uint32_t TwoOverPiWord(int first) {
    const int w = (first + 31) / 32, s = (first + 31) % 32;
    if (s == 0) return TwoOverPiBits[w];
    return (TwoOverPiBits[w] << s) | (TwoOverPiBits[w + 1] >> (32 - s));
}

} // namespace

Reduced ReduceHuge(float x) {
    const uint32_t bits = BitCast<uint32_t>(x);
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) { // inf - inf and NaN + NaN are both NaN
        const double d = x;
        return {d - d, 0};
    }
    // |x| = m * 2^e with a 24-bit m and e >= 1. Bits of 2/pi before bit e - 1 only add
    // multiples of 4 quarter turns to x * 2/pi, so a 96-bit window from there gives the
    // quadrant and 94 bits of the fraction: P = m * window = x * 2/pi * 2^94 modulo 2^96.
    const uint64_t m = (magnitude & 0x7fffffu) | 0x800000u;
    const int e = static_cast<int>(magnitude >> 23) - 150;
    const int first = e - 1;
    const uint64_t w2 = TwoOverPiWord(first), w1 = TwoOverPiWord(first + 32), w0 = TwoOverPiWord(first + 64);
    const uint64_t p0 = m * w0, p1 = m * w1, p2 = m * w2;
    const uint64_t lo = p0 & 0xffffffffu;
    const uint64_t mid = (p1 & 0xffffffffu) + (p0 >> 32);
    const uint64_t top = (p2 + (p1 >> 32) + (mid >> 32)) & 0xffffffffu;
    // Fraction bits 93..30 as a signed value: a fraction of a half or more wraps to the
    // next quadrant with a negative rest.
    const uint64_t frac = (top << 34) | ((mid & 0xffffffffu) << 2) | (lo >> 30);
    int quadrant = static_cast<int>(top >> 30);
    const int64_t signedFrac = static_cast<int64_t>(frac);
    if (signedFrac < 0) quadrant += 1;
    // The low 30 bits keep full precision when the fraction is tiny.
    const double f = static_cast<double>(signedFrac) + static_cast<double>(lo & 0x3fffffffu) * 0x1p-30;
    double rest = f * 0x1.921fb54442d18p-64; // * pi/2 / 2^64
    if (bits >> 31) {
        rest = -rest;
        quadrant = -quadrant;
    }
    return {rest, quadrant & 3};
}

} // namespace PortableMathDetail

namespace {

using PortableMathDetail::BitCast;

constexpr float Infinity = BitCast<float>(0x7f800000u);

/// ln x for a positive, finite, non-zero x, relative error below 2^-50.
double LogKernel(double x) {
    // x = 2^k * v with v in [sqrt(1/2), sqrt(2)); ln v = 2 atanh s, s = (v - 1) / (v + 1).
    const uint64_t bits = BitCast<uint64_t>(x);
    int k = static_cast<int>(bits >> 52) - 1023;
    double v = BitCast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    if (v > 0x1.6a09e667f3bcdp+0) {
        v *= 0.5;
        k += 1;
    }
    const double s = (v - 1.0) / (v + 1.0);
    const double w = s * s;
    const double p = ((((0x1.54710166f7a8cp-3 * w + 0x1.7382687cd8370p-3) * w + 0x1.c71fcf7df6060p-3) * w +
                       0x1.24924627dc195p-2) * w + 0x1.9999999b88f9dp-2) * w +
                     0x1.55555555553b6p-1;
    const double lnv = 2.0 * s + s * w * p;
    constexpr double Ln2Hi = 0x1.62e42fefa2000p-1; // 40 bits: k * Ln2Hi is exact
    constexpr double Ln2Lo = 0x1.9ef35793c7673p-41;
    return k * Ln2Hi + (k * Ln2Lo + lnv);
}

/// 0: not an integer, 1: odd integer, 2: even integer.
int IntegerKind(float y) {
    const uint32_t magnitude = BitCast<uint32_t>(y) & 0x7fffffffu;
    if (magnitude >= 0x4b800000u) return magnitude < 0x7f800000u ? 2 : 0; // 2^24 and above: even
    const int32_t i = static_cast<int32_t>(y);
    if (static_cast<float>(i) != y) return 0;
    return (i & 1) ? 1 : 2;
}

} // namespace

float Pow(float x, float y) {
    using namespace PortableMathDetail;
    const uint32_t ybits = BitCast<uint32_t>(y) & 0x7fffffffu;
    if (ybits == 0 || x == 1.0f) return 1.0f;
    if (IsNan(x) || IsNan(y)) return x + y;
    const bool negativeY = y < 0;
    const float ax = x < 0 ? -x : x;
    if (ybits == 0x7f800000u) { // y = +-inf
        if (ax == 1.0f) return 1.0f;
        return (ax > 1.0f) != negativeY ? Infinity : 0.0f;
    }
    const int kind = IntegerKind(y);
    const bool negativeX = (BitCast<uint32_t>(x) >> 31) != 0;
    const bool oddSign = negativeX && kind == 1;
    if (ax == 0.0f || ax == Infinity) { // zero and infinite bases: 0^y and inf^y, signed by odd y
        const bool huge = (ax == 0.0f) == negativeY;
        const float r = huge ? Infinity : 0.0f;
        return oddSign ? -r : r;
    }
    if (x < 0 && kind == 0) {
        return BitCast<float>(0x7fc00000u);
    }
    const double z = static_cast<double>(y) * LogKernel(ax);
    float r;
    if (z > 89.0) r = Infinity;
    else if (z < -110.0) r = 0.0f;
    else r = static_cast<float>(ExpKernel(z));
    return oddSign ? -r : r;
}

} // namespace Orvex::Core
