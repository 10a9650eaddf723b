#pragma once

#include <array>
#include <cstdint>

#include "game/EnemyKind.h"
#include "game/WeaponKind.h"

namespace Orvex::Game {

/// Static balance tables: weapon by score, points per kill, multiplier thresholds.
struct Tuning {
    /// Kill counts at which the multiplier rises to 2, 3, ... 10.
    static constexpr std::array<int, 9> MultiplierKills = {25, 50, 100, 200, 400, 800, 1600, 3200, 6400};

    /// Weapon for a score; from 100000 on it cycles Wide, Rapid, SpreadRear every 50000 points.
    static WeaponKind WeaponForScore(int64_t score);
    /// Base points of a kill (before the multiplier); 0 for a value outside the ten kinds.
    static int Points(EnemyKind k);
    /// Multiplier 1..10 for a kill count since the last loss of a ship.
    static int MultiplierForKills(int kills);
};

} // namespace Orvex::Game
