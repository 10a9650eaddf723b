#include "game/Palette.h"

namespace Orvex::Game {

Core::Color Palette::For(EnemyKind k) {
    switch (k) {
    case EnemyKind::Wanderer: return Wanderer;
    case EnemyKind::Grunt: return Grunt;
    case EnemyKind::Weaver: return Weaver;
    case EnemyKind::Square:
    case EnemyKind::MiniSquare: return Square;
    case EnemyKind::Snake: return SnakeHead;
    case EnemyKind::BlackHole: return BlackHole;
    case EnemyKind::Repulsar: return Repulsar;
    case EnemyKind::Mayfly: return Mayfly;
    case EnemyKind::Proto: return Proto;
    }
    return Core::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

} // namespace Orvex::Game
