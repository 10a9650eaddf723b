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

} // namespace Orvex::Core
