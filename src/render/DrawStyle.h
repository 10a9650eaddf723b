#pragma once
// How the world is drawn, as the player's options set it: nothing here reaches the simulation.
// The defaults draw the world as it has always looked.

#include "game/Palette.h"

namespace Orvex::Render {

struct DrawStyle {
    float Flash = 1;      ///< brightness of the bomb's flash and shock wave, 0..1
    float Sparks = 1;     ///< brightness of a big explosion's sparks, 0..1 (the others keep theirs)
    float GridMotion = 1; ///< share of the grid's displacement drawn: 1 as simulated, 0 flat
    const Game::Palette::EnemySet* Enemies = &Game::Palette::NormalEnemies; ///< never null
};

} // namespace Orvex::Render
