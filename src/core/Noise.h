#pragma once

namespace Orvex::Core {

/// Smooth two-dimensional gradient noise in 0..1, hovering around 0.5.
/// Deterministic: a fixed permutation, no state. Any finite x, y; NaN or infinity gives 0.5.
float Noise(float x, float y);

} // namespace Orvex::Core
