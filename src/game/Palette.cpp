#include "game/Palette.h"

#include "game/EnemyKinds.h"

namespace Orvex::Game {

Core::Color Palette::For(EnemyKind k) {
    const EnemyInfo* info = FindKind(k);
    return info ? info->Color : Core::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

const Palette::EnemySet Palette::NormalEnemies{Wanderer,  Grunt,     Weaver,   Square, SnakeHead,
                                               SnakeBody, BlackHole, Repulsar, Mayfly, Proto};

// Found by a search that kept every pair at least 19 CIELAB units apart (and 15 from the ship
// and its bullets) under Machado's full-strength protan, deutan and tritan simulations, each
// colour as near its normal hue as that allows.
const Palette::EnemySet Palette::ColourBlindEnemies{
    .Wanderer = {0.96f, 0.14f, 0.61f, 1.0f},
    .Grunt = {0.22f, 0.74f, 1.0f, 1.0f},
    .Weaver = {0.0f, 1.0f, 0.63f, 1.0f},
    .Square = {1.0f, 0.35f, 0.85f, 1.0f},
    .SnakeHead = {0.81f, 0.99f, 0.11f, 1.0f},
    .SnakeBody = {0.36f, 0.29f, 0.97f, 1.0f},
    .BlackHole = {0.99f, 0.22f, 0.2f, 1.0f},
    .Repulsar = {1.0f, 0.52f, 0.04f, 1.0f},
    .Mayfly = {0.72f, 0.89f, 1.0f, 1.0f},
    .Proto = {0.58f, 0.43f, 1.0f, 1.0f},
};

Core::Color Palette::EnemySet::For(EnemyKind k) const {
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
