#pragma once
// Four-lane float arithmetic in one SIMD register, for the branch-free sweeps of the simulation
// and the line batch's quad building. GCC and Clang vector extensions, lowered to SSE, wasm SIMD
// or scalar code. Every lane performs exactly the IEEE operations of the scalar code it stands
// for (no fused multiply-add: the build turns contraction off), so a sweep decides exactly as the
// scalar tests would.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace Orvex::Core::Lanes {

/// Four floats.
using F4 = float __attribute__((vector_size(16)));
/// Four 32-bit integers; a comparison of two F4 gives one, each lane all ones (true) or 0.
using I4 = int32_t __attribute__((vector_size(16)));

/// Four consecutive floats from `p` (no alignment needed).
inline F4 Load(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// Stores the four lanes at `dst` (no alignment needed).
inline void Store(void* dst, F4 v) { std::memcpy(dst, &v, sizeof v); }

/// `f` in every lane.
inline F4 Splat(float f) { return F4{f, f, f, f}; }

/// Per lane: `a` where `mask` is set, else `b`.
inline F4 Select(I4 mask, F4 a, F4 b) { return (F4)((mask & (I4)a) | (~mask & (I4)b)); }

/// Correctly rounded square root of each lane, as std::sqrt gives it.
inline F4 Sqrt(F4 v) {
#if defined(__SSE__)
    return (F4)_mm_sqrt_ps((__m128)v);
#elif defined(__wasm_simd128__)
    return (F4)wasm_f32x4_sqrt((v128_t)v);
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

/// Rows a, b, c, d become columns: r[k] = {a[k], b[k], c[k], d[k]}.
inline void Transpose(F4 a, F4 b, F4 c, F4 d, F4 (&r)[4]) {
    const F4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const F4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

/// True when any lane of a comparison mask is set.
inline bool Any(I4 m) {
#if defined(__wasm_simd128__)
    return wasm_v128_any_true((v128_t)m); // one instruction, not four lane reads
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

/// The lanes of a comparison mask as bits: lane k set gives bit k.
inline int Bits(I4 m) {
#if defined(__SSE__)
    return _mm_movemask_ps((__m128)m);
#elif defined(__wasm_simd128__)
    return wasm_i32x4_bitmask((v128_t)m);
#else
    return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8);
#endif
}

/// For each set of lanes (bit k for lane k, as Bits gives it): those lanes' numbers in order,
/// then zeros; with LaneCount, how a mask's lanes are listed without a branch.
inline constexpr I4 PackedLanes[16] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                       {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                       {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                       {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
/// How many lanes each set of PackedLanes holds.
inline constexpr int LaneCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace Orvex::Core::Lanes
