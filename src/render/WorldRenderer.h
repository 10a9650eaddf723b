#pragma once
// Draws one frame of the world into the world batch: grid, border, particles,
// bullets, enemies, ship, bomb wave, in that order. Later items are drawn over
// earlier ones and are the first an overflowing batch drops. Keeps no state:
// every animation follows the world's ages and the application time.

#include "core/Rect.h"
#include "core/Vector.h"
#include "render/DrawStyle.h"

namespace Orvex::Game {
class World;
class Enemy;
} // namespace Orvex::Game

namespace Orvex::Render {

class LineBatch;

struct WorldRenderer {
    /// Lines a world batch needs. The worst arena (260 enemies of every kind with four awake black
    /// holes and six snakes, 300 bullets, 5000 sparks, a bomb wave, the grid) draws about 14,000
    /// when all of it is in view, so this leaves two fifths more before the latest items drop.
    static constexpr int BatchLines = 20000;

    /// The whole world; `view` bounds what needs drawing, `camCenter` is the grid's perspective
    /// centre, `time` the application time in seconds (only the border pulses with it), `style` the
    /// player's choices of brightness, grid motion and enemy colours.
    static void Draw(LineBatch& b, const Game::World& w, Core::Rect view, Core::Vector2 camCenter, float time,
                     const DrawStyle& style = {});

    /// One enemy at its position in its colour from `colours`; its animation follows its Age and Phase
    /// only. Unknown kinds draw nothing.
    static void DrawEnemy(LineBatch& b, const Game::Enemy& e, float time,
                          const Game::Palette::EnemySet& colours = Game::Palette::NormalEnemies);

    /// Colour factor of a spawning enemy (0..1, flickering), and its size factor (1.8 shrinking to 1) in `scale`,
    /// over the director's spawn-in (Game::DirectedSpawnSeconds) whatever the enemy's own spawn-in.
    static float SpawnFade(const Game::Enemy& e, float& scale);

    /// Radius of the bomb's shock wave for `bombFlash` seconds left (1.1 at the blast, 0 when gone).
    static float BombRadius(float bombFlash);

private:
    static void DrawBorder(LineBatch& b, float time);
};

} // namespace Orvex::Render
