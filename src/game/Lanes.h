#pragma once
// Four-lane float arithmetic for the branch-free sweeps of the separation and bullet passes.
// Every lane performs exactly the IEEE operations of the scalar code it stands for (no fused
// multiply-add: the build turns contraction off), so the sweeps decide exactly as the scalar
// tests would. GCC and Clang vector extensions; scalarised where the target has no SIMD.

#include <cstring>

namespace Orvex::Game::Lanes {

typedef float F4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

/// Four consecutive floats from `p` (no alignment needed).
inline F4 Load(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// True when any lane of a comparison mask is set.
inline bool Any(I4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

} // namespace Orvex::Game::Lanes
