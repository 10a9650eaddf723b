#pragma once
// Stills of the world, rendered offscreen through the real line shader, for eyes and for
// picture tests. A scene is a scripted few frames of a real World on a real grid.
//
// The camera always shows the whole arena, centred on the origin.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

namespace Orvex::Tools::Scene {

/// A world with its own grid and spark pool, wired as the game wires them.
struct Stage {
    Game::SpringGrid Grid{Game::World::Arena.Min(), Game::World::Arena.Max(), 1.5f};
    Core::Rng SparkRng{0x5EED};
    Game::Particles Sparks{5000, SparkRng};
    Game::World World{1234, &Grid, &Sparks};
    float Time = 0;  ///< application time of the still, seconds
};

/// "enemies": the frozen ring of all ten kinds around the ship. "burst": a black hole shot dead
/// after pulling the grid, then a bomb: grid thrown out, sparks flying. False for other names.
bool Prepare(std::string_view name, Stage& stage);

/// World units from the centre to the top edge for a picture of `aspect` (width / height).
float HalfHeightFor(float aspect);

enum class Outcome {
    Ok,
    UnknownScene,
    NoContext,  ///< no GL context on this machine
    Failed,     ///< a context, but the shader or the read-back failed
};

/// Renders scene `name` at about `width` x `height` pixels into RGBA8 rows, top to bottom.
Outcome Render(std::string_view name, int width, int height, std::vector<uint8_t>& rgba, int& outWidth,
               int& outHeight, std::string* error);

} // namespace Orvex::Tools::Scene
