#pragma once

#include <cstdint>

namespace Orvex::Game {

/// The ten enemy kinds; the values index the per-kind tables and are stable.
enum class EnemyKind : int32_t {
    Wanderer = 0,
    Grunt,
    Weaver,
    Square,
    MiniSquare,
    Snake,
    BlackHole,
    Repulsar,
    Mayfly,
    Proto,
};

/// Number of enemy kinds (values 0 .. EnemyKindCount-1).
inline constexpr int EnemyKindCount = 10;

} // namespace Orvex::Game
