#pragma once

#include <cstdint>

namespace Orvex::Game {

/// Fire patterns of the ship; which one is in use follows from the score (Tuning::WeaponForScore).
enum class WeaponKind : int32_t {
    Double = 0, ///< 2 side by side, cooldown 0.105 s
    Spread,     ///< 3 in a fan, cooldown 0.12 s
    Rapid,      ///< 2 side by side, cooldown 0.07 s
    SpreadRear, ///< the Spread fan plus 2 backwards, cooldown 0.11 s
    Wide,       ///< 5 in a fan, cooldown 0.12 s
};

} // namespace Orvex::Game
