#pragma once
// Float sin, cos, atan2, exp and pow that give the same bits on every IEEE-754 build.
//
// The C library's versions round differently from one platform to the next (glibc and the
// web build's libm part after a few minutes of play), so the simulation uses these instead.
// Each works in double and rounds once to float, using only +, -, *, /, sqrt and exact
// conversions and integer operations: no library call, no long double. The build keeps
// -ffp-contract=off and never -ffast-math, so no compiler may fuse or reorder them.
// Results are within about 0.5 ulp of float of the true value (tests/core/PortableMathTest.cpp);
// special values (signed zeros, infinities, NaN) follow the C library's rules.

#include <cfloat>
#include <cstdint>

#if defined(__FAST_MATH__)
#error "The simulation's maths must not be built with -ffast-math: builds would part."
#endif
static_assert(FLT_EVAL_METHOD == 0, "float and double operations must round to their own type");

namespace Orvex::Core {

/// sin x and cos x of the same argument.
struct SineCosine {
    float Sin;
    float Cos;
};

namespace PortableMathDetail {

/// The bits of `from` as a `To` (the web build's standard library has no std::bit_cast).
template <typename To, typename From>
constexpr To BitCast(From from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

/// x = Quadrant * pi/2 + Rest, |Rest| <= about pi/4; Quadrant counts modulo 4.
struct Reduced {
    double Rest;
    int Quadrant;
};

/// Payne-Hanek reduction for |x| >= 2^24, infinities and NaN (Rest NaN); in PortableMath.cpp.
Reduced ReduceHuge(float x);

// Below 2^24 the quadrant n has at most 24 bits, so n * HalfPi1 (29 bits of pi/2) is exact and
// so is x - n * HalfPi1; HalfPi2 and HalfPi3 carry the next 82 bits.
inline constexpr double HalfPi1 = 0x1.921fb54000000p+0;
inline constexpr double HalfPi2 = 0x1.10b4611000000p-30;
inline constexpr double HalfPi3 = 0x1.4c4c6628b80dcp-59;
inline constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
inline constexpr double RoundingSum = 0x1.8p52; // adding and subtracting it rounds to an integer

// The kernels below take a double or a vector of doubles: one set of operations for both.

/// d * 2/pi + 1.5 * 2^52, for |d| < 2^24: minus RoundingSum it is the quadrant, a whole number.
template <class T>
inline T QuadrantSum(T d) {
    return d * TwoOverPi + RoundingSum;
}

/// d less the quadrant's multiple of pi/2, from d's QuadrantSum.
template <class T>
inline T RestOf(T d, T sum) {
    const T n = sum - RoundingSum;
    return ((d - n * HalfPi1) - n * HalfPi2) - n * HalfPi3;
}

inline Reduced ReduceHalfPi(float x) {
    const uint32_t bits = BitCast<uint32_t>(x) & 0x7fffffffu;
    if (bits >= 0x4b800000u) return ReduceHuge(x); // |x| >= 2^24, inf, NaN
    const double d = x;
    const double sum = QuadrantSum(d);
    return {RestOf(d, sum), static_cast<int>(sum - RoundingSum)};
}

/// sin r for |r| <= 0.8, relative error below 2^-35.
template <class T>
inline T SinKernel(T r) {
    const T z = r * r;
    const T p = ((0x1.6d969e11da736p-19 * z - 0x1.a0132bb4d860bp-13) * z + 0x1.11110d91bab39p-7) * z -
                0x1.5555555436dcbp-3;
    return r * (1.0 + z * p); // not r + r z p, which turns -0 into +0
}

/// cos r for |r| <= 0.8, relative error below 2^-41.
template <class T>
inline T CosKernel(T r) {
    const T z = r * r;
    const T p = (((-0x1.24540a6bc0d4ep-22 * z + 0x1.a012085ca08b3p-16) * z - 0x1.6c16ba2350fb6p-10) * z +
                 0x1.55555550ac520p-5) * z -
                0x1.fffffffffe176p-2;
    return 1.0 + z * p;
}

/// atan of the eighths 0, 1/8, ..., 1: Atan01's table.
inline constexpr double AtanEighths[9] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

/// atan u for |u| <= 1/16: Atan01's kernel.
template <class T>
inline T AtanKernel(T u) {
    const T w = u * u;
    const T p = (-0x1.233d17193e98ap-3 * w + 0x1.9999195f8d1bdp-3) * w - 0x1.55555551c2bdcp-2;
    return u + u * w * p;
}

/// atan t for 0 <= t <= 1 (and a little beyond), relative error below 2^-40.
inline double Atan01(double t) {
    // atan t = atan c + atan u with c the nearest eighth and u = (t - c) / (1 + t c), |u| <= 1/16.
    const int k = static_cast<int>(t * 8.0 + 0.5);
    const double c = k * 0.125;
    const double u = (t - c) / (1.0 + t * c);
    return AtanEighths[k] + AtanKernel(u);
}

/// e^z for -110 <= z <= 89 (any float result's range), relative error below 2^-41.
inline double ExpKernel(double z) {
    // z = (32 m + j) ln2/32 + r with |r| <= ln2/64: e^z = 2^m * 2^(j/32) * e^r.
    static constexpr double TwoToEighths[32] = {
        0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
        0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
        0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
        0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
        0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
        0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
        0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
        0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
    };
    constexpr double ThirtyTwoOverLn2 = 0x1.71547652b82fep+5;
    constexpr double L1 = 0x1.62e42fefa2000p-6; // ln2/32 in 40 bits: n * L1 is exact
    constexpr double L2 = 0x1.9ef35793c7673p-46;
    constexpr double Round = 0x1.8p52;
    const double n = (z * ThirtyTwoOverLn2 + Round) - Round;
    const double r = (z - n * L1) - n * L2;
    const int i = static_cast<int>(n);
    const int j = i & 31;
    const int m = (i - j) / 32;
    const double scale = BitCast<double>(static_cast<uint64_t>(m + 1023) << 52);
    const double q = (0x1.555597c6dccfep-5 * r + 0x1.5555b8ffa4040p-3) * r + 0.5;
    return TwoToEighths[j] * (1.0 + r + r * r * q) * scale;
}

inline float CopySign(float magnitude, float sign) {
    const uint32_t m = BitCast<uint32_t>(magnitude) & 0x7fffffffu;
    const uint32_t s = BitCast<uint32_t>(sign) & 0x80000000u;
    return BitCast<float>(m | s);
}

inline bool IsNan(float x) { return (BitCast<uint32_t>(x) & 0x7fffffffu) > 0x7f800000u; }

} // namespace PortableMathDetail

/// Sine and cosine of a float angle as the kernels give them, in double, before rounding.
struct WideSineCosine {
    double Sin, Cos;
};
inline WideSineCosine WideSinCos(float x) {
    using namespace PortableMathDetail;
    const Reduced a = ReduceHalfPi(x);
    const uint64_t s = BitCast<uint64_t>(SinKernel(a.Rest)), c = BitCast<uint64_t>(CosKernel(a.Rest));
    // Quadrant q gives (sin, cos) = (s, c), (c, -s), (-s, -c), (-c, s). Put in place by the
    // quadrant's bits, not a branch: angles of a crowd fall in every quadrant at random.
    const auto q = static_cast<uint64_t>(a.Quadrant);
    const uint64_t swap = 0 - (q & 1), sinSign = (q & 2) << 62, cosSign = ((q + 1) & 2) << 62;
    return {BitCast<double>(((s & ~swap) | (c & swap)) ^ sinSign), BitCast<double>(((c & ~swap) | (s & swap)) ^ cosSign)};
}

/// sin x, x in radians; NaN for infinities and NaN, -0 for -0.
inline float Sin(float x) { return static_cast<float>(WideSinCos(x).Sin); }

/// cos x, x in radians; NaN for infinities and NaN.
inline float Cos(float x) { return static_cast<float>(WideSinCos(x).Cos); }

/// Sin(x) and Cos(x), bit for bit, from one range reduction.
inline SineCosine SinCos(float x) {
    const WideSineCosine w = WideSinCos(x);
    return {static_cast<float>(w.Sin), static_cast<float>(w.Cos)};
}

/// The angle of (x, y) from +x, in [-pi, pi], with the C library's rules for zeros and
/// infinities: atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi, NaN if either is NaN.
inline float Atan2(float y, float x) {
    using namespace PortableMathDetail;
    constexpr double Pi = 0x1.921fb54442d18p+1;
    constexpr double HalfPi = 0x1.921fb54442d18p+0;
    constexpr double QuarterPi = 0x1.921fb54442d18p-1;
    constexpr double ThreeQuarterPi = 0x1.2d97c7f3321d2p+1;
    if (IsNan(x) || IsNan(y)) return x + y;
    const bool left = (BitCast<uint32_t>(x) >> 31) != 0; // -0 counts as left
    const double ax = x < 0 ? -static_cast<double>(x) : static_cast<double>(x);
    const double ay = y < 0 ? -static_cast<double>(y) : static_cast<double>(y);
    constexpr double Inf = static_cast<double>(BitCast<float>(0x7f800000u));
    double a;
    if (ax == Inf || ay == Inf) {
        if (ax == Inf && ay == Inf) a = left ? ThreeQuarterPi : QuarterPi;
        else if (ax == Inf) a = left ? Pi : 0.0;
        else a = HalfPi;
    } else if (ay == 0) {
        a = left ? Pi : 0.0;
    } else if (ax == 0) {
        a = HalfPi;
    } else if (ay > ax) {
        a = HalfPi - Atan01(ax / ay);
        if (left) a = Pi - a;
    } else {
        a = Atan01(ay / ax);
        if (left) a = Pi - a;
    }
    return CopySign(static_cast<float>(a), y);
}

/// e^x; +inf above about 88.72, +0 below about -103.97, NaN for NaN.
inline float Exp(float x) {
    using namespace PortableMathDetail;
    if (IsNan(x)) return x + x;
    if (x > 89.0f) return BitCast<float>(0x7f800000u);
    if (x < -110.0f) return 0.0f;
    return static_cast<float>(ExpKernel(x));
}

/// x^y with the C library's rules for zeros, infinities, negative bases and NaN
/// (x^0 = 1 and 1^y = 1 even for NaN; a negative x with a non-integer y gives NaN).
float Pow(float x, float y);

} // namespace Orvex::Core
