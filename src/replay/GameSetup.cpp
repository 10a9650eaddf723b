/*
 * Puts a world into its starting state from an Rng seed and a set of switches, which are read as
 * whole words from a launch string.
 */
#include "replay/GameSetup.h"

#include "core/MathX.h"
#include "core/PortableMath.h"
#include "game/EnemyKind.h"

namespace Orvex::Replay {

namespace {

void SpawnAllKinds(Game::World& world) {
    world.Freeze = true;
    constexpr int n = Game::EnemyKindCount;
    for (int i = 0; i < n; ++i) {
        // Spaces the kinds evenly on a circle of radius 12: with ten kinds, kind 5 gets angle π
        // and stands at about (-12, 0).
        float a = (static_cast<float>(i) * Core::MathX::Pi * 2) / static_cast<float>(n);
        auto kind = static_cast<Game::EnemyKind>(i);
        Game::Enemy& e = world.Spawn(kind, {12 * Core::Cos(a), 12 * Core::Sin(a)}, 0.1f);
        if (kind == Game::EnemyKind::BlackHole) e.Active = true;
    }
}

} // namespace

bool HasSwitch(std::string_view launch, std::string_view flag) {
    constexpr std::string_view separators = " \t\r\n?&#;";
    while (!launch.empty()) {
        const size_t end = launch.find_first_of(separators);
        // When no separator is left, end is npos and substr takes the whole remainder, so the last
        // word is compared too; "debug=later" does not match "debug=late".
        if (launch.substr(0, end) == flag) return true;
        if (end == std::string_view::npos) break;
        launch.remove_prefix(end + 1);
    }
    return false;
}

Switches SwitchesFrom(std::string_view launch) {
    return {HasSwitch(launch, "debug=late"), HasSwitch(launch, "debug=enemies"), HasSwitch(launch, "debug=lastlife")};
}

void StartGame(Game::World& world, uint32_t startRng, Switches switches) {
    // Seeded before StartGame, so that a recorded seed stands for the state just before that call.
    world.Rng = Core::Rng(startRng);
    world.StartGame(false);
    if (switches.Enemies) SpawnAllKinds(world);
    if (switches.Late) {
        world.Director.Time = 160;
        world.PlayTime = 160;
    }
    if (switches.LastLife) world.Lives = 1;
}

} // namespace Orvex::Replay
