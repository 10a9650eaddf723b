/*
 * Maps a score to a weapon, an enemy kind to base points and a kill count to a multiplier, keeping
 * no state.
 */
#include "game/Tuning.h"

#include <cstddef>

#include "game/EnemyKinds.h"

namespace Orvex::Game {

WeaponKind Tuning::WeaponForScore(int64_t score) {
    if (score < 10000) return WeaponKind::Double;
    if (score < 25000) return WeaponKind::Spread;
    if (score < 50000) return WeaponKind::Rapid;
    if (score < 100000) return WeaponKind::SpreadRear;
    // 150000 gives 1, Rapid; 250000 gives 3 % 3 = 0, Wide again.
    switch ((score - 100000) / 50000 % 3) {
        case 0: return WeaponKind::Wide;
        case 1: return WeaponKind::Rapid;
        default: return WeaponKind::SpreadRear;
    }
}

int Tuning::Points(EnemyKind k) {
    const EnemyInfo* info = FindKind(k);
    return info ? info->Points : 0;
}

int Tuning::MultiplierForKills(int kills) {
    int m = 1;
    // The last threshold reached wins, so the table must ascend: 120 kills end at i = 2,
    // multiplier 4.
    for (std::size_t i = 0; i < MultiplierKills.size(); ++i)
        if (kills >= MultiplierKills[i]) m = static_cast<int>(i) + 2;
    return m;
}

} // namespace Orvex::Game
