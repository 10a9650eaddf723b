#include <gtest/gtest.h>

#include "core/Rng.h"
#include "game/Controls.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

using Orvex::Core::Vector2;
using Orvex::Game::Controls;
using Orvex::Game::Particles;
using Orvex::Game::SpringGrid;
using Orvex::Game::World;

namespace {

int Displaced(const SpringGrid& g) {
    int n = 0;
    for (int i = 0; i < g.PointCount(); ++i) n += g.Position(i) == g.RestPosition(i) ? 0 : 1;
    return n;
}

} // namespace

// The grid and the pool take part in a real game: flying and shooting tug the lattice,
// bullets spark on the walls, and a bomb throws the whole arena about.
TEST(ArenaWiring, PlayMovesTheGridAndFillsThePool) {
    SpringGrid grid(Orvex::Game::World::Arena.Min(), Orvex::Game::World::Arena.Max(), 1.5f);
    Orvex::Core::Rng sparkRng(77);
    Particles sparks(5000, sparkRng);
    World world(99, &grid, &sparks);
    world.StartGame(false);
    world.Freeze = true;  // nothing may end the game under the test

    Controls fly;
    fly.Move = {1, 0};
    fly.Aim = {0, 1};
    for (int f = 0; f < 60; ++f) world.Update(1.0f / 60.0f, fly);
    EXPECT_GT(Displaced(grid), 20) << "the ship and its bullets drag the grid";
    EXPECT_GT(sparks.Count(), 10) << "engine trail and wall sparks";

    int before = Displaced(grid);
    Controls bomb;
    bomb.Bomb = true;
    world.Update(1.0f / 60.0f, bomb);
    world.Update(1.0f / 60.0f, {});
    EXPECT_GT(world.BombFlash, 0.0f);
    EXPECT_GT(Displaced(grid), before);
    EXPECT_GT(sparks.Count(), 260);

    world.StartGame(false);
    EXPECT_EQ(sparks.Count(), 0) << "a new game starts with an empty pool";
}
