#pragma once

namespace Orvex::Core {

/// Smooth two-dimensional gradient noise in 0..1, hovering around 0.5.
/// Deterministic: a fixed permutation, no state.
float Noise(float x, float y);

} // namespace Orvex::Core
