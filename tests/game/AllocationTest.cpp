// Once the enemy pool and the lists have grown, a frame step allocates nothing. This binary
// replaces the global allocation functions to count calls inside a window.
#include <gtest/gtest.h>

#include "../support/CountingAllocator.h"

#include <cmath>

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

#include "Pilot.h"

using Orvex::Testing::Allocations;
using Orvex::Testing::CountAllocations;

namespace Orvex::Game {
namespace {

using Core::Vector2;
using Testing::Pilot;
constexpr float Step = 1.0f / 60.0f;

TEST(Allocation, UpdateAllocatesNothingOnceThePoolsHaveGrown) {
    Core::Rng particleRng(3);
    Particles particles(5000, particleRng);
    SpringGrid grid(Orvex::Game::World::Arena.Min(), Orvex::Game::World::Arena.Max(), 1.5f);
    World w(777, &grid, &particles);
    int sounds = 0;
    w.OnSound = [&sounds](Sfx, Vector2) { ++sounds; };

    // Warm-up: more enemies and bullets at once than the game below ever holds.
    w.StartGame(false);
    CountAllocations = true; // the counter itself must see the pool grow
    for (int i = 0; i < 800; ++i) w.Spawn(static_cast<EnemyKind>(i % EnemyKindCount), {30, 30}, 1e6f);
    CountAllocations = false;
    ASSERT_GT(Allocations, 0);
    Allocations = 0;
    for (int i = 0; i < 800; ++i) w.Bullets.push_back({{0, 20}, {0, 1}, 2});
    w.Update(Step, {});
    w.StartGame(false);

    CountAllocations = true;
    int peakEnemies = 0;
    for (int i = 0; i < 60 * 60 * 4; ++i) {
        if (w.GameOver) w.StartGame(false);
        w.Update(Step, Pilot(w, i));
        peakEnemies = std::max(peakEnemies, w.EnemyCount());
    }
    CountAllocations = false;
    EXPECT_EQ(Allocations, 0);
    EXPECT_GT(peakEnemies, 100) << "the game must have been busy";
    EXPECT_GT(sounds, 1000);
}

} // namespace
} // namespace Orvex::Game
