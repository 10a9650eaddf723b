#pragma once
// PortableMath's functions four arguments at a time, lane by lane the bits of the scalar ones.
// Apart from PortableMath.h so that what needs only the scalar ones stays free of the SIMD
// headers.

#include <cstdint>

#include "core/Lanes.h"
#include "core/PortableMath.h"

namespace Orvex::Core {

/// Sin and cos of four arguments.
struct SineCosine4 {
    Lanes::F4 Sin;
    Lanes::F4 Cos;
};

namespace PortableMathDetail {

/// Two doubles in one register: the kernels' operations, two arguments at a time.
using D2 = double __attribute__((vector_size(16)));

/// SinCos's kernels for two arguments below 2^24 in magnitude; `sum` keeps the rounding sum
/// whose low bits are the quadrant.
inline void SinCosKernels(D2 d, D2& s, D2& c, D2& sum) {
    sum = QuadrantSum(d);
    const D2 r = RestOf(d, sum);
    s = SinKernel(r);
    c = CosKernel(r);
}

} // namespace PortableMathDetail

/// std::floor of each lane, any value: truncated, one down where that went up, the sign kept
/// (floor never changes it, not even for -0); from 2^31 on every float is whole and stays as it is.
inline Lanes::F4 Floor4(Lanes::F4 v) {
    using Lanes::F4, Lanes::I4;
#if defined(__wasm_simd128__)
    // wasm has the IEEE floor itself; only a NaN's payload is left to the engine, so NaN stays v.
    return Lanes::Select(v == v, (F4)wasm_f32x4_floor((v128_t)v), v);
#else
    const I4 sign = Lanes::I4{} + INT32_MIN;
    // Only values an int holds are converted (NaN compares false, and stays NaN).
    const I4 fits = (F4)((I4)v & ~sign) < 2147483648.0f;
    const F4 w = Lanes::Select(fits, v, Lanes::Splat(0.0f));
    const F4 t = __builtin_convertvector(__builtin_convertvector(w, I4), F4);
    const F4 down = Lanes::Select(t > w, t - 1.0f, t);
    return Lanes::Select(fits, (F4)((I4)down | ((I4)w & sign)), v);
#endif
}

/// SinCos(x[k]) in lane k, bit for bit: the same double operations, two lanes at a time.
inline SineCosine4 SinCos4(Lanes::F4 x) {
    using namespace PortableMathDetail;
    using Lanes::F4;
    using Lanes::I4;
    // Huge, infinite and NaN arguments take the scalar path's exact reduction.
    const I4 magnitude = (I4)x & 0x7fffffff;
    if (Lanes::Any(magnitude >= 0x4b800000)) {
        SineCosine4 r;
        for (int l = 0; l < 4; ++l) {
            const SineCosine sc = SinCos(x[l]);
            r.Sin[l] = sc.Sin;
            r.Cos[l] = sc.Cos;
        }
        return r;
    }
    using F2 = float __attribute__((vector_size(8)));
    D2 sLo, cLo, tLo, sHi, cHi, tHi;
    SinCosKernels(__builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), D2), sLo, cLo, tLo);
    SinCosKernels(__builtin_convertvector(__builtin_shufflevector(x, x, 2, 3), D2), sHi, cHi, tHi);
    const F2 s01 = __builtin_convertvector(sLo, F2), s23 = __builtin_convertvector(sHi, F2);
    const F2 c01 = __builtin_convertvector(cLo, F2), c23 = __builtin_convertvector(cHi, F2);
    const F4 s = __builtin_shufflevector(s01, s23, 0, 1, 2, 3);
    const F4 c = __builtin_shufflevector(c01, c23, 0, 1, 2, 3);
    // The rounding sum is 1.5 * 2^52 + n, so its low word holds n modulo 2^32.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the low word comes first");
    const I4 quadrant = __builtin_shufflevector((I4)tLo, (I4)tHi, 0, 2, 4, 6) & 3;
    const I4 swap = (quadrant & 1) != 0;
    const I4 sinSign = ((quadrant & 2) != 0) & INT32_MIN;
    const I4 cosSign = (((quadrant + 1) & 2) != 0) & INT32_MIN;
    return {(F4)((I4)Lanes::Select(swap, c, s) ^ sinSign), (F4)((I4)Lanes::Select(swap, s, c) ^ cosSign)};
}

/// Atan2(y[k], x[k]) in lane k, bit for bit: the same double operations, two lanes at a time.
inline Lanes::F4 Atan2x4(Lanes::F4 y, Lanes::F4 x) {
    using namespace PortableMathDetail;
    using Lanes::F4;
    using Lanes::I4;
    // Zeros, infinities and NaN take the scalar path's rules.
    const I4 ax = (I4)x & 0x7fffffff, ay = (I4)y & 0x7fffffff;
    if (Lanes::Any((ax == 0) | (ay == 0) | (ax >= 0x7f800000) | (ay >= 0x7f800000))) {
        F4 r;
        for (int l = 0; l < 4; ++l) r[l] = Atan2(y[l], x[l]);
        return r;
    }
    using L2 = int64_t __attribute__((vector_size(16)));
    using F2 = float __attribute__((vector_size(8)));
    constexpr double Pi = 0x1.921fb54442d18p+1;
    constexpr double HalfPi = 0x1.921fb54442d18p+0;
    // Two lanes: |x|, |y| and x in double.
    auto two = [](D2 dx, D2 dy, D2 x2) {
        const L2 steep = dy > dx;
        const D2 t = (D2)((steep & (L2)dx) | (~steep & (L2)dy)) / (D2)((steep & (L2)dy) | (~steep & (L2)dx));
#if defined(__wasm_simd128__)
        // t is in 0..1, so k (0..8) fits 32 bits: wasm converts those two lanes at once, where
        // 64-bit lanes go one at a time.
        const I4 k = (I4)wasm_i32x4_trunc_sat_f64x2_zero((v128_t)(t * 8.0 + 0.5));
        const D2 c = (D2)wasm_f64x2_convert_low_i32x4((v128_t)k) * 0.125;
#else
        const L2 k = __builtin_convertvector(t * 8.0 + 0.5, L2);
        const D2 c = __builtin_convertvector(k, D2) * 0.125;
#endif
        const D2 near = D2{AtanEighths[k[0]], AtanEighths[k[1]]} + AtanKernel((t - c) / (1.0 + t * c));
        const D2 a = (D2)((steep & (L2)(HalfPi - near)) | (~steep & (L2)near));
        const L2 left = x2 < 0.0;
        return __builtin_convertvector((D2)((left & (L2)(Pi - a)) | (~left & (L2)a)), F2);
    };
    const F4 absX = (F4)ax, absY = (F4)ay;
    const F2 lo = two(__builtin_convertvector(__builtin_shufflevector(absX, absX, 0, 1), D2),
                      __builtin_convertvector(__builtin_shufflevector(absY, absY, 0, 1), D2),
                      __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), D2));
    const F2 hi = two(__builtin_convertvector(__builtin_shufflevector(absX, absX, 2, 3), D2),
                      __builtin_convertvector(__builtin_shufflevector(absY, absY, 2, 3), D2),
                      __builtin_convertvector(__builtin_shufflevector(x, x, 2, 3), D2));
    const F4 a = __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
    return (F4)(((I4)a & 0x7fffffff) | ((I4)y & INT32_MIN));
}

} // namespace Orvex::Core
