#pragma once

#include "core/Lanes.h"

namespace Orvex::Core {

/// Smooth two-dimensional gradient noise in 0..1, hovering around 0.5.
/// Deterministic: a fixed permutation, no state. Any finite x, y; NaN or infinity gives 0.5.
float Noise(float x, float y);

/// Noise(x[k], y[k]) in each lane k, bit for bit; any values.
Lanes::F4 Noise4(Lanes::F4 x, Lanes::F4 y);

} // namespace Orvex::Core
