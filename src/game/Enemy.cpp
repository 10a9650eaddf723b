#include "game/Enemy.h"

namespace Orvex::Game {

float Enemy::RadiusFor(EnemyKind k) {
    switch (k) {
        case EnemyKind::Wanderer: return 1.15f;
        case EnemyKind::Grunt: return 1.05f;
        case EnemyKind::Weaver: return 1.05f;
        case EnemyKind::Square: return 1.25f;
        case EnemyKind::MiniSquare: return 0.7f;
        case EnemyKind::Snake: return 0.85f;
        case EnemyKind::BlackHole: return 1.7f;
        case EnemyKind::Repulsar: return 1.2f;
        case EnemyKind::Mayfly: return 0.6f;
        case EnemyKind::Proto: return 0.5f;
    }
    return 1.0f;
}

int Enemy::HpFor(EnemyKind k) { return k == EnemyKind::BlackHole ? 18 : 1; }

} // namespace Orvex::Game
