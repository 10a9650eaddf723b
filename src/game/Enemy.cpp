/*
 * Looks up an enemy's starting radius and hit points in its kind's row, falling back to 1.
 */
#include "game/Enemy.h"

#include "game/EnemyKinds.h"

namespace Orvex::Game {

float Enemy::RadiusFor(EnemyKind k) {
    const EnemyInfo* info = FindKind(k);
    return info ? info->Radius : 1.0f;
}

int Enemy::HpFor(EnemyKind k) {
    const EnemyInfo* info = FindKind(k);
    return info ? info->Hp : 1;
}

} // namespace Orvex::Game
