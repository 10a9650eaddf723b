#pragma once
// How a game is set up, shared by live play and every replay so that both
// start from the same world.

#include <cstdint>
#include <string_view>

#include "game/World.h"
#include "replay/Replay.h"

namespace Orvex::Replay {

/// Whether `flag` is one whole word of the launch address (split at white space and ?&#;).
bool HasSwitch(std::string_view launchAddress, std::string_view flag);
/// The switches a launch address asks for (`debug=late`, `debug=enemies`, `debug=lastlife`).
Switches SwitchesFrom(std::string_view launchAddress);

/// Starts a game on `world` as live play does: the Rng at `startRng`, StartGame(false), then the
/// switches (all ten kinds frozen in a ring; the director and play time at 160 s; one ship).
void StartGame(Game::World& world, uint32_t startRng, Switches switches);

} // namespace Orvex::Replay
