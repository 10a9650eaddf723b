#pragma once
// The named colours of everything drawn. Constant for the whole run; callers copy and scale them.

#include "core/Color.h"
#include "game/EnemyKind.h"

namespace Orvex::Game {

struct Palette {
    static constexpr Core::Color Ship{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Core::Color Bullet{1.0f, 0.85f, 0.45f, 1.0f};
    static constexpr Core::Color Wanderer{0.75f, 0.3f, 1.0f, 1.0f};
    static constexpr Core::Color Grunt{0.3f, 0.75f, 1.0f, 1.0f};
    static constexpr Core::Color Weaver{0.35f, 1.0f, 0.35f, 1.0f};
    static constexpr Core::Color Square{1.0f, 0.35f, 0.85f, 1.0f};
    static constexpr Core::Color SnakeHead{0.95f, 1.0f, 0.3f, 1.0f};
    static constexpr Core::Color SnakeBody{0.55f, 0.4f, 1.0f, 1.0f};
    static constexpr Core::Color BlackHole{1.0f, 0.25f, 0.2f, 1.0f};
    static constexpr Core::Color Repulsar{1.0f, 0.55f, 0.15f, 1.0f};
    static constexpr Core::Color Mayfly{0.55f, 0.85f, 1.0f, 1.0f};
    static constexpr Core::Color Proto{0.4f, 0.55f, 1.0f, 1.0f};
    static constexpr Core::Color Grid{0.05f, 0.08f, 0.24f, 1.0f};
    static constexpr Core::Color GridMajor{0.08f, 0.13f, 0.36f, 1.0f};
    static constexpr Core::Color Border{0.45f, 0.65f, 1.0f, 1.0f};
    static constexpr Core::Color Orvex{1.0f, 0.62f, 0.15f, 1.0f};
    static constexpr Core::Color Hud{0.6f, 0.85f, 1.0f, 1.0f};
    static constexpr Core::Color HudDim{0.3f, 0.45f, 0.65f, 1.0f};

    /// Colour of an enemy kind (MiniSquare shares Square, Snake is its head); opaque white for unknown values.
    static Core::Color For(EnemyKind k);

    /// The ten enemy colours of one palette: every kind's body and the snake's tail.
    struct EnemySet {
        Core::Color Wanderer, Grunt, Weaver, Square, SnakeHead, SnakeBody, BlackHole, Repulsar, Mayfly, Proto;
        /// As Palette::For, from this set.
        Core::Color For(EnemyKind k) const;
    };
    /// The colours the kinds are known by.
    static const EnemySet NormalEnemies;
    /// Colours that stay apart from each other, and from the ship and its bullets, under red-green
    /// (protan, deutan) and blue-yellow (tritan) colour blindness, each near its normal hue where it can be.
    static const EnemySet ColourBlindEnemies;
};

} // namespace Orvex::Game
