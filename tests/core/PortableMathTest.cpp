// The portable float functions: accuracy against the C library in double over dense sweeps,
// the C library's special values, and pinned bit patterns that every build must reproduce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/PortableMath.h"
#include "core/PortableMathLanes.h"

namespace Core = Orvex::Core;

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float FloatMax = std::numeric_limits<float>::max();

// Copies the bits with memcpy, which is defined behaviour where a pointer cast would not be.
// Adding 1 to the pattern of a positive finite float gives the next float up, and the sweeps below
// step through patterns on that basis.
float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
// Comparing patterns tells -0 from +0, which == cannot, and lets a NaN match an identical NaN.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

/// Distance of `got` from the double reference in units of the float ulp at the reference.
double Ulps(float got, double ref) {
    // A NaN reference accepts any NaN. The 1e9 returned otherwise is far above Bound, so a
    // mismatch fails the test instead of being averaged away.
    if (std::isnan(ref)) return std::isnan(got) ? 0 : 1e9;
    // A reference too large for a float, infinity included, calls for an infinity of the same
    // sign.
    if (std::fabs(ref) > FloatMax) return std::isinf(got) && (got > 0) == (ref > 0) ? 0 : 1e9;
    int e;
    std::frexp(ref, &e);
    // frexp puts the mantissa in [0.5, 1), so a reference of 1.0 gives e = 1 and an ulp of 2^-23.
    // The floor at -126 holds the ulp at 2^-149 for small nonzero references, which is the even
    // spacing of subnormal floats.
    const double ulp = std::ldexp(1.0, std::max(e - 1, -126) - 23);
    return std::fabs(static_cast<double>(got) - ref) / ulp;
}

/// Worst error of f against ref over the floats with bit patterns first, first+stride, ...
/// below last, both signs.
template <typename F, typename R>
double WorstOverBits(uint32_t first, uint32_t last, uint32_t stride, F f, R ref, float* where) {
    // Stepping through bit patterns samples each power of two equally: a stride of 211 takes about
    // 39,800 floats from every normal binade, however small or large its values. A stride in value
    // would leave the small ones almost untested.
    double worst = 0;
    // The counter is 64 bits wide so that adding the stride near the top cannot wrap round and
    // start again.
    for (uint64_t b = first; b < last; b += stride) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            const float x = FromBits(static_cast<uint32_t>(b) | sign);
            // The reference gets the same float widened exactly to double, so the error measured
            // is that of f and not of a rounded input.
            const double e = Ulps(f(x), ref(static_cast<double>(x)));
            if (e > worst) {
                // The first argument with the worst error is kept, and where is written only when
                // some error is above zero.
                worst = e;
                *where = x;
            }
        }
    }
    return worst;
}

// Half an ulp is the best a float can do; the kernels' own error adds less than 2^-10 of one.
constexpr double Bound = 0.501;

TEST(PortableMath, SinAndCosAreCorrectlyRoundedToWithinAFractionOfAnUlp) {
    const auto sinf = [](float x) { return Core::Sin(x); };
    const auto cosf = [](float x) { return Core::Cos(x); };
    const auto sind = [](double x) { return std::sin(x); };
    const auto cosd = [](double x) { return std::cos(x); };
    // These are the bit patterns of 2^24 and of infinity. The upper limit is exclusive, so the
    // second sweep ends among the finite floats.
    const uint32_t twoTo24 = 0x4b800000u, finite = 0x7f800000u;
    float at = 0;
    // Dense below 2^24 (Cody-Waite), sparser above (Payne-Hanek up to the largest float).
    EXPECT_LT(WorstOverBits(0, twoTo24, 211, sinf, sind, &at), Bound) << "sin at " << at;
    EXPECT_LT(WorstOverBits(0, twoTo24, 211, cosf, cosd, &at), Bound) << "cos at " << at;
    EXPECT_LT(WorstOverBits(twoTo24, finite, 1009, sinf, sind, &at), Bound) << "sin at " << at;
    EXPECT_LT(WorstOverBits(twoTo24, finite, 1009, cosf, cosd, &at), Bound) << "cos at " << at;

    // The hard cases: floats next to multiples of pi/2, where reduction cancels most bits.
    double worst = 0;
    // k stays at 1 or more, so near is positive and well away from zero, and changing its bits by
    // d moves exactly d floats up or down.
    for (int k = 1; k < 200000; k += 7) {
        const float near = static_cast<float>(k * 1.5707963267948966);
        for (int d = -4; d <= 4; ++d) {
            // A negative d becomes a large unsigned number, and the wrapping addition still
            // subtracts. Nine neighbouring floats are tried at each multiple.
            const float x = FromBits(Bits(near) + static_cast<uint32_t>(d));
            worst = std::max({worst, Ulps(Core::Sin(x), std::sin(double(x))), Ulps(Core::Cos(x), std::cos(double(x)))});
        }
    }
    EXPECT_LT(worst, Bound);
}

// The quadrant is applied by bits, not by a branch: every result must be the kernel the quadrant
// names with the sign it names, bit for bit, in double and rounded to float: every quadrant both
// ways round, zeros, points next to multiples of pi/2, the edge of the exact reduction at 2^24 and
// past it, subnormals, infinities and NaN, and a sweep.
TEST(PortableMath, SineAndCosineTakeTheKernelAndSignTheirQuadrantNames) {
    // Values that reach particular paths: signed zeros, subnormals, both sides of the 2^24 limit,
    // huge angles and non-finite ones. The loops below add the quadrant edges and a general sweep.
    std::vector<float> angles = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e-8f, 0.7853982f, 1.5707964f, 1.5707963f,
                                 -1.5707964f, 3.1415927f, -3.1415927f, 4.712389f, 6.2831855f, -6.2831855f,
                                 16777215.0f, -16777215.0f, 16777216.0f, -16777216.0f, 1e30f, -3.4e38f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::nanf(""), -std::nanf("")};
    // Ten full turns each way, with the float on either side of each multiple, so that both
    // neighbouring quadrants are met. At k = 0 the neighbours are the smallest subnormals.
    for (int k = -40; k <= 40; ++k) {
        const float near = static_cast<float>(k) * 1.5707964f;
        angles.push_back(near);
        angles.push_back(std::nextafter(near, 1e9f));
        angles.push_back(std::nextafter(near, -1e9f));
    }
    // Runs from -500 to about 500 in steps that are no simple fraction of a quarter turn.
    for (int i = 0; i < 20000; ++i) angles.push_back(-500.0f + 0.05000371f * static_cast<float>(i));
    // Takes float or double. b is cleared first because a float fills just four of its eight
    // bytes, and the rest must be equal on both sides.
    const auto bits = [](auto v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof v);
        return b;
    };
    namespace D = Orvex::Core::PortableMathDetail;
    for (float a : angles) {
        // The angle is split into a count of quarter turns and a small rest. The expected results
        // are then put together from the two kernels with an ordinary switch, independently of the
        // bit operations under test.
        const D::Reduced r = D::ReduceHalfPi(a);
        const double s = D::SinKernel(r.Rest), c = D::CosKernel(r.Rest);
        // The starting values are those of quadrant 3, where sin(r + 3 pi/2) = -cos r and cos(r +
        // 3 pi/2) = sin r, so the default case has nothing to do.
        double wantSin = -c, wantCos = s;
        // Quadrants four apart are the same angle, so two bits are enough. In quadrant 1, for
        // example, sin(r + pi/2) = cos r and cos(r + pi/2) = -sin r.
        switch (r.Quadrant & 3) {
            case 0: wantSin = s, wantCos = c; break;
            case 1: wantSin = c, wantCos = -s; break;
            case 2: wantSin = -s, wantCos = -c; break;
            default: break;
        }
        const Orvex::Core::WideSineCosine got = Orvex::Core::WideSinCos(a);
        ASSERT_EQ(bits(got.Sin), bits(wantSin)) << a;
        ASSERT_EQ(bits(got.Cos), bits(wantCos)) << a;
        // The float functions must equal the double result rounded once to float; computing them
        // in any other way could differ in the last bit.
        ASSERT_EQ(bits(Orvex::Core::Sin(a)), bits(static_cast<float>(wantSin))) << a;
        ASSERT_EQ(bits(Orvex::Core::Cos(a)), bits(static_cast<float>(wantCos))) << a;
    }
}

// Code may switch between the joint call and the two single ones without changing a result. The
// sweep covers finite floats of both signs.
TEST(PortableMath, SinCosMatchesSinAndCosBitForBit) {
    for (uint64_t b = 0; b < 0x7f800000u; b += 40009) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            const float x = FromBits(static_cast<uint32_t>(b) | sign);
            const Core::SineCosine sc = Core::SinCos(x);
            ASSERT_EQ(Bits(sc.Sin), Bits(Core::Sin(x))) << x;
            ASSERT_EQ(Bits(sc.Cos), Bits(Core::Cos(x))) << x;
        }
    }
}

TEST(PortableMath, SinCos4GivesSinCosBitsInEveryLane) {
    // Four unrelated arguments below 2^24 per call (so each lane meets every quadrant, both signs);
    // then one huge, infinite or NaN argument among three ordinary ones.
    const auto same = [](Core::Lanes::F4 x) -> testing::AssertionResult {
        // The scalar SinCos serves as the reference here, and the previous test ties it to Sin and
        // Cos. Returning an AssertionResult lets a failure name the lane and the argument.
        const Core::SineCosine4 r = Core::SinCos4(x);
        for (int l = 0; l < 4; ++l) {
            const Core::SineCosine sc = Core::SinCos(x[l]);
            if (Bits(r.Sin[l]) != Bits(sc.Sin) || Bits(r.Cos[l]) != Bits(sc.Cos))
                return testing::AssertionFailure() << "lane " << l << " at " << x[l];
        }
        return testing::AssertionSuccess();
    };
    constexpr uint32_t Below = 0x4b800000u, Sign = 0x80000000u;
    // Lane 0 climbs through the patterns while lane 2 descends, and lanes 1 and 3 jump about with
    // the sign set. The products may wrap in 32 bits, which does no harm, since the remainder
    // brings each pattern back below 2^24.
    for (uint32_t u = 0; u < Below; u += 997)
        ASSERT_TRUE(same(Core::Lanes::F4{FromBits(u), FromBits((u * 7 + 12345) % Below | Sign),
                                         FromBits(Below - 1 - u), FromBits((u * 13) % Below | Sign)}));
    for (float odd : {Inf, -Inf, NaN, 0x1p24f, -0x1p30f, FloatMax})
        for (int l = 0; l < 4; ++l) {
            Core::Lanes::F4 x{0.5f, -2.5f, 1e6f, 3.1415927f};
            // The odd value visits each lane in turn. The other three must still give their
            // ordinary bits, so special handling of one lane may not leak into its neighbours.
            x[l] = odd;
            ASSERT_TRUE(same(x));
        }
}

TEST(PortableMath, Floor4GivesFloorBitsInEveryLane) {
    // A sweep of bit patterns over both signs (fractions, whole numbers, the int range's edge,
    // beyond it), then zeros, the nearest values to whole ones, infinities and NaN.
    constexpr uint32_t Sign = 0x80000000u;
    for (uint32_t u = 0; u < 0x7f800000u; u += 4099) {
        // Lanes 0 and 1 rise from zero while lanes 2 and 3 fall from the largest finite float, so
        // most calls mix small magnitudes with large ones that are already whole.
        const Core::Lanes::F4 x{FromBits(u), FromBits(u | Sign), FromBits(0x7f7fffffu - u), FromBits((0x7f7fffffu - u) | Sign)};
        const Core::Lanes::F4 f = Core::Floor4(x);
        // Bits are compared because floor keeps the sign of -0, which == would not notice.
        for (int l = 0; l < 4; ++l) ASSERT_EQ(Bits(f[l]), Bits(std::floor(x[l]))) << x[l];
    }
    // 2147483520 is the largest float below 2^31, and 2147483648 is the first that no longer fits
    // an int. The loop reads four entries at a time, so the number of entries must stay a multiple
    // of four.
    const float odd[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f),
                         std::nextafter(-2.0f, -3.0f), 2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f,
                         -2147483904.0f, 0x1p23f + 0.5f, -0x1p23f - 0.5f, FloatMax, -FloatMax, Inf, -Inf};
    for (size_t i = 0; i < std::size(odd); i += 4) {
        const Core::Lanes::F4 x{odd[i], odd[i + 1], odd[i + 2], odd[i + 3]};
        const Core::Lanes::F4 f = Core::Floor4(x);
        for (int l = 0; l < 4; ++l) EXPECT_EQ(Bits(f[l]), Bits(std::floor(x[l]))) << x[l];
    }
    // NaN is tested apart, by isnan, so which NaN comes back is left open.
    EXPECT_TRUE(std::isnan(Core::Floor4(Core::Lanes::Splat(NaN))[2]));
}

TEST(PortableMath, Atan2x4GivesAtan2BitsInEveryLane) {
    // Unrelated ratios in every quadrant and at every scale per call, ties |y| = |x|, and every
    // eighth's table entry; then a zero of either sign, an infinity or NaN among three ordinary
    // lanes, which takes the scalar rules.
    const auto same = [](Core::Lanes::F4 y, Core::Lanes::F4 x) -> testing::AssertionResult {
        const Core::Lanes::F4 r = Core::Atan2x4(y, x);
        for (int l = 0; l < 4; ++l)
            if (Bits(r[l]) != Bits(Core::Atan2(y[l], x[l])))
                return testing::AssertionFailure() << "lane " << l << " at " << y[l] << ", " << x[l];
        return testing::AssertionSuccess();
    };
    uint32_t s = 9;
    // A fixed generator with wrapping unsigned arithmetic: each run sees the same arguments, so a
    // failure can be repeated.
    auto next = [&s] { return s = s * 1664525u + 1013904223u; };
    for (int i = 0; i < 200000; ++i) {
        Core::Lanes::F4 y, x;
        for (int l = 0; l < 4; ++l) {
            uint32_t a = next(), b = next();
            if (i % 2) { // both near 1: every ratio's table entry
                // Keeps the random sign and mantissa and sets the exponent so that the magnitude
                // lies in [0.5, 1). The ratio then stays between 1/2 and 2, where raw patterns
                // would mostly give extreme ones.
                a = (a & 0x807fffffu) | 0x3f000000u;
                b = (b & 0x807fffffu) | 0x3f000000u;
            }
            y[l] = FromBits(a), x[l] = FromBits(b);
            // Random patterns include NaNs. They are replaced here because the loop further down
            // tries NaN on purpose, one lane at a time.
            if (std::isnan(y[l]) || std::isnan(x[l])) y[l] = x[l] = 1;
        }
        // As 7 and 4 share no factor, the tie moves through the lanes: i = 0, 7, 14, 21 puts it in
        // lanes 0, 3, 2, 1.
        if (i % 7 == 0) y[i % 4] = -x[i % 4]; // |y| = |x|
        ASSERT_TRUE(same(y, x));
    }
    for (float odd : {0.0f, -0.0f, Inf, -Inf, NaN})
        for (int l = 0; l < 4; ++l) {
            Core::Lanes::F4 y{0.5f, -2.5f, 1e6f, -3e-7f}, x{-1.5f, 2.0f, -4e-3f, 7.0f};
            // Three steps per lane: the odd value as y over an ordinary x, then as both arguments,
            // then as x under y = 1. The vectors are declared inside the loop, so each lane starts
            // from ordinary values again.
            y[l] = odd;
            ASSERT_TRUE(same(y, x));
            x[l] = odd;
            ASSERT_TRUE(same(y, x));
            y[l] = 1;
            ASSERT_TRUE(same(y, x));
        }
}

TEST(PortableMath, Atan2IsAccurateInEveryQuadrantAndAtEveryScale) {
    double worst = 0;
    float wy = 0, wx = 0;
    uint32_t s = 1;
    auto next = [&s] { return s = s * 1664525u + 1013904223u; };
    for (int i = 0; i < 4000000; ++i) {
        uint32_t a = next(), b = next();
        // Even rounds use raw bit patterns, whose ratios spread over the whole exponent range; odd
        // rounds keep both magnitudes in [0.5, 1), where the ratio is moderate and the angle is
        // far from the axes.
        if (i % 2) { // both near 1: every ratio's table entry, all four quadrants
            a = (a & 0x807fffffu) | 0x3f000000u;
            b = (b & 0x807fffffu) | 0x3f000000u;
        }
        const float y = FromBits(a), x = FromBits(b);
        if (std::isnan(x) || std::isnan(y)) continue;
        // Subnormal results are judged too: Ulps measures them in steps of 2^-149.
        const double e = Ulps(Core::Atan2(y, x), std::atan2(double(y), double(x)));
        if (e > worst) {
            worst = e;
            wy = y;
            wx = x;
        }
    }
    EXPECT_LT(worst, Bound) << "atan2(" << wy << ", " << wx << ")";
}

TEST(PortableMath, ExpAndPowAreAccurateOverTheirFloatRange) {
    float at = 0;
    const auto expf = [](float x) { return Core::Exp(x); };
    const auto expd = [](double x) { return std::exp(x); };
    // 0x42b20000 is 89.0. The sweep therefore passes both ends of the normal range: e^89 is above
    // the largest float and must come out as infinity, and e^-89 is subnormal.
    EXPECT_LT(WorstOverBits(0, 0x42b20000u, 307, expf, expd, &at), Bound) << "exp at " << at; // |x| < 89

    double worst = 0;
    float wx = 0, wy = 0;
    uint32_t s = 7;
    auto next = [&s] { return s = s * 1664525u + 1013904223u; };
    for (int i = 0; i < 3000000; ++i) {
        // 23 random bits make a mantissa in [1, 2), which is scaled by 0.5 to 4.5, so bases run
        // from 0.5 to just under 9.
        float x = FromBits((next() >> 9) | 0x3f800000u) * static_cast<float>(next() % 9 + 1) * 0.5f;
        // 24 random bits centred on zero give exponents within about 25.2 either way. The largest
        // power is near 1e24, so overflow does not arise here and is left to the table of special
        // values.
        float y = static_cast<float>(static_cast<int32_t>(next() >> 8) - (1 << 23)) * 3e-6f;
        if (i % 4 == 0) { // negative bases with integer powers
            // A negative base has a real power only for a whole exponent, so y is floored, for
            // example -2.5 to -3; odd and even ones then test the sign of the result.
            x = -x;
            y = std::floor(y);
        }
        const double ref = std::pow(double(x), double(y));
        if (std::fabs(ref) < std::numeric_limits<float>::min()) continue; // float subnormals
        const double e = Ulps(Core::Pow(x, y), ref);
        if (e > worst) {
            worst = e;
            wx = x;
            wy = y;
        }
    }
    EXPECT_LT(worst, Bound) << "pow(" << wx << ", " << wy << ")";
}

TEST(PortableMath, SpecialValuesFollowTheCLibrary) {
    // The floats nearest to these angles. Results are compared by bits, so the constants must be
    // exactly the rounded values.
    constexpr float Pi = 3.14159274f, HalfPi = 1.57079637f, QuarterPi = 0.785398185f, Max = FloatMax;
    // One call with its label; got is computed while the table is being built.
    struct Case {
        const char* what;
        float got, expected; // NaN expects any NaN; zeros compare with their sign
    };
    // For atan2 with two zeros, the sign of x chooses between 0 and pi and the sign of y passes to
    // the result. For exp, 88.8 is just past the logarithm of the largest float, about 88.72, and
    // e^-104 is less than half the smallest subnormal, so it rounds to 0. For pow, every float of
    // 2^24 or more is an even whole number, so -1 to the 3e10 is +1.
    const Case cases[] = {
        {"sin +0", Core::Sin(0.0f), 0.0f},
        {"sin -0", Core::Sin(-0.0f), -0.0f},
        {"cos -0", Core::Cos(-0.0f), 1.0f},
        {"sin inf", Core::Sin(Inf), NaN},
        {"cos -inf", Core::Cos(-Inf), NaN},
        {"sin nan", Core::Sin(NaN), NaN},
        {"sin tiny", Core::Sin(1e-30f), 1e-30f},
        {"sin denormal", Core::Sin(-1e-40f), -1e-40f},
        {"sin max", Core::Sin(Max), static_cast<float>(std::sin(double(Max)))},
        {"cos max", Core::Cos(-Max), static_cast<float>(std::cos(double(Max)))},
        {"atan2 +0 +0", Core::Atan2(0.0f, 0.0f), 0.0f},
        {"atan2 -0 +0", Core::Atan2(-0.0f, 0.0f), -0.0f},
        {"atan2 +0 -0", Core::Atan2(0.0f, -0.0f), Pi},
        {"atan2 -0 -0", Core::Atan2(-0.0f, -0.0f), -Pi},
        {"atan2 +0 -1", Core::Atan2(0.0f, -1.0f), Pi},
        {"atan2 -0 -1", Core::Atan2(-0.0f, -1.0f), -Pi},
        {"atan2 -0 1", Core::Atan2(-0.0f, 1.0f), -0.0f},
        {"atan2 1 +0", Core::Atan2(1.0f, 0.0f), HalfPi},
        {"atan2 -1 -0", Core::Atan2(-1.0f, -0.0f), -HalfPi},
        {"atan2 1 1", Core::Atan2(1.0f, 1.0f), QuarterPi},
        {"atan2 1 -1", Core::Atan2(1.0f, -1.0f), 2.3561945f},
        {"atan2 -1 -1", Core::Atan2(-1.0f, -1.0f), -2.3561945f},
        {"atan2 inf inf", Core::Atan2(Inf, Inf), QuarterPi},
        {"atan2 -inf -inf", Core::Atan2(-Inf, -Inf), -2.3561945f},
        {"atan2 1 inf", Core::Atan2(1.0f, Inf), 0.0f},
        {"atan2 -1 -inf", Core::Atan2(-1.0f, -Inf), -Pi},
        {"atan2 -inf 5", Core::Atan2(-Inf, 5.0f), -HalfPi},
        {"atan2 tiny over huge", Core::Atan2(1e-45f, Max), 0.0f},
        {"atan2 huge over tiny", Core::Atan2(-Max, 1e-45f), -HalfPi},
        {"atan2 nan", Core::Atan2(NaN, 1.0f), NaN},
        {"atan2 x nan", Core::Atan2(0.0f, NaN), NaN},
        {"exp 0", Core::Exp(-0.0f), 1.0f},
        {"exp inf", Core::Exp(Inf), Inf},
        {"exp -inf", Core::Exp(-Inf), 0.0f},
        {"exp overflow", Core::Exp(88.8f), Inf},
        {"exp underflow", Core::Exp(-104.0f), 0.0f},
        {"exp denormal", Core::Exp(-100.0f), static_cast<float>(std::exp(-100.0))},
        {"exp nan", Core::Exp(NaN), NaN},
        {"pow x 0", Core::Pow(NaN, -0.0f), 1.0f},
        {"pow 1 y", Core::Pow(1.0f, NaN), 1.0f},
        {"pow nan", Core::Pow(NaN, 2.0f), NaN},
        {"pow neg frac", Core::Pow(-2.0f, 0.5f), NaN},
        {"pow neg odd", Core::Pow(-2.0f, 3.0f), -8.0f},
        {"pow neg even", Core::Pow(-2.0f, -2.0f), 0.25f},
        {"pow -0 odd neg", Core::Pow(-0.0f, -3.0f), -Inf},
        {"pow -0 even neg", Core::Pow(-0.0f, -2.0f), Inf},
        {"pow -0 odd", Core::Pow(-0.0f, 3.0f), -0.0f},
        {"pow +0 frac", Core::Pow(0.0f, 0.5f), 0.0f},
        {"pow -1 inf", Core::Pow(-1.0f, -Inf), 1.0f},
        {"pow half inf", Core::Pow(0.5f, Inf), 0.0f},
        {"pow half -inf", Core::Pow(-0.5f, -Inf), Inf},
        {"pow 2 inf", Core::Pow(2.0f, Inf), Inf},
        {"pow 2 -inf", Core::Pow(2.0f, -Inf), 0.0f},
        {"pow -inf odd", Core::Pow(-Inf, 3.0f), -Inf},
        {"pow -inf odd neg", Core::Pow(-Inf, -3.0f), -0.0f},
        {"pow -inf frac", Core::Pow(-Inf, 0.5f), Inf},
        {"pow inf neg", Core::Pow(Inf, -0.5f), 0.0f},
        {"pow huge even", Core::Pow(-1.0f, 3e10f), 1.0f},
        {"pow overflow", Core::Pow(10.0f, 39.0f), Inf},
        {"pow underflow", Core::Pow(10.0f, -50.0f), 0.0f},
        {"pow neg overflow", Core::Pow(-10.0f, 39.0f), -Inf},
    };
    for (const Case& c : cases) {
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(c.got)) << c.what << ": " << c.got;
        else EXPECT_EQ(Bits(c.got), Bits(c.expected)) << c.what << ": " << c.got << " vs " << c.expected;
    }
}

// Every build must give exactly these bits: this test runs natively and in the web build.
TEST(PortableMath, PinnedBitsAreTheSameOnEveryBuild) {
    // A call and the exact pattern it must return, with no tolerance, so a last-bit difference
    // between builds fails.
    struct Pin {
        const char* what;
        float got;
        uint32_t bits;
    };
    // The float nearest pi/2 lies slightly above it, so its cosine is a tiny negative number
    // instead of 0, and the sine at pi is exactly twice that. The pattern for exp -87.5 has a zero
    // exponent field, so a build that flushes subnormals to zero fails there.
    const Pin pins[] = {
        {"sin 1", Core::Sin(1.0f), 0x3f576aa4u},
        {"cos 1", Core::Cos(1.0f), 0x3f0a5140u},
        {"sin 0.5", Core::Sin(0.5f), 0x3ef57744u},
        {"cos pi/2", Core::Cos(1.57079637f), 0xb33bbd2eu},
        {"sin pi", Core::Sin(3.14159274f), 0xb3bbbd2eu},
        {"sin -2.5", Core::Sin(-2.5f), 0xbf193578u},
        {"cos 20", Core::Cos(20.0f), 0x3ed0f022u},
        {"sin 1e5", Core::Sin(1e5f), 0x3d126d55u},
        {"cos 1e7", Core::Cos(1e7f), 0xbf6842dfu},
        {"sin 2^30", Core::Sin(0x1p30f), 0xbf1e091bu},
        {"cos 1e30", Core::Cos(1e30f), 0xbf1c9222u},
        {"sin max", Core::Sin(FloatMax), 0xbf0599b3u},
        {"atan2 1 2", Core::Atan2(1.0f, 2.0f), 0x3eed6338u},
        {"atan2 -3 -4", Core::Atan2(-3.0f, -4.0f), 0xc01fe0bbu},
        {"atan2 7 -0.1", Core::Atan2(7.0f, -0.1f), 0x3fcae3f0u},
        {"atan2 0.3 0.31", Core::Atan2(0.3f, 0.31f), 0x3f44dd97u},
        {"exp -0.25", Core::Exp(-0.25f), 0x3f475f7du},
        {"exp 10", Core::Exp(10.0f), 0x46ac14eeu},
        {"exp -87.5", Core::Exp(-87.5f), 0x006cb2bcu},
        {"pow 0.985 1.3", Core::Pow(0.985f, 1.3f), 0x3f7b04efu},
        {"pow 0.97 0.5", Core::Pow(0.97f, 0.5f), 0x3f7c217au},
        {"pow 3 -2.5", Core::Pow(3.0f, -2.5f), 0x3d836117u},
    };
    for (const Pin& p : pins) EXPECT_EQ(Bits(p.got), p.bits) << p.what << " gave 0x" << std::hex << Bits(p.got);

    // And a digest of a wide sweep, so that a single differing bit anywhere shows.
    uint64_t h = 14695981039346656037ull;
    // Each result's bits are folded into the running value before a multiplication, so both the
    // results and their order count. Changing the stride, the range or the order of the calls
    // changes the digest even when the functions stay the same.
    auto mix = [&h](float f) { h = (h ^ Bits(f)) * 1099511628211ull; };
    // Covers x from 2^-31 up to just under 2^33.
    for (uint32_t b = 0x30000000u; b < 0x50000000u; b += 4093) {
        const float x = FromBits(b);
        mix(Core::Sin(x));
        mix(Core::Cos(-x));
        // Subtracting 1 makes the second argument negative wherever the altered pattern is below
        // one, so the digest takes in two quadrants.
        mix(Core::Atan2(x, FromBits(b ^ 0x00b00000u) - 1.0f));
        mix(Core::Exp(FromBits(b & 0x80ffffffu) * 0.5f - 1.0f));
        mix(Core::Pow(x * 1e-3f, FromBits(b ^ 0x0a000000u)));
    }
    // A mismatch says that some result changed but not which; the named pins above narrow it down.
    // The new value is printed on failure.
    EXPECT_EQ(h, 15380209243702449780ull) << h;
}

} // namespace
