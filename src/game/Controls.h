#pragma once

#include "core/Vector.h"

namespace Orvex::Game {

/// One frame of player demands, rebuilt every frame by the input router.
struct Controls {
    Core::Vector2 Move; ///< movement demand, length 0..1 (longer counts as 1)
    Core::Vector2 Aim;  ///< firing direction; zero when not firing (fires only when longer than 0.2)
    bool Bomb = false;  ///< true only on the frame a bomb is requested
};

} // namespace Orvex::Game
