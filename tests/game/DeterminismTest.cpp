// Same seed and same controls give the same game, with and without the grid and particles.
#include "WorldFixture.h"
#include "Pilot.h"

#include <cmath>

#include "game/Particles.h"
#include "game/SpringGrid.h"

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;

void Play(World& w, int step) {
    if (w.GameOver) w.StartGame(false);
    w.Update(Step, Pilot(w, step));
}

TEST(Determinism, TwoWorldsAgreeAtEveryStepForTenMinutes) {
    World a(777, nullptr, nullptr);
    World b(777, nullptr, nullptr);
    a.StartGame(false);
    b.StartGame(false);
    int maxEnemies = 0;
    int64_t bestScore = 0;
    for (int i = 0; i < 60 * 60 * 10; ++i) {
        Play(a, i);
        Play(b, i);
        ASSERT_EQ(a.StateHash(), b.StateHash()) << "step " << i;
        maxEnemies = std::max(maxEnemies, a.EnemyCount());
        bestScore = std::max(bestScore, a.Score);
    }
    EXPECT_EQ(a.Rng.State(), b.Rng.State());
    EXPECT_EQ(a.PlayerPos, b.PlayerPos);
    EXPECT_EQ(a.Score, b.Score);
    EXPECT_EQ(a.Enemies.size(), b.Enemies.size());
    // The script must actually play: enemies come and the ship scores.
    EXPECT_GT(maxEnemies, 150);
    EXPECT_GT(bestScore, 500000);
}

TEST(Determinism, DifferentSeedsDiverge) {
    World a(1, nullptr, nullptr);
    World b(2, nullptr, nullptr);
    a.StartGame(false);
    b.StartGame(false);
    for (int i = 0; i < 600; ++i) {
        Play(a, i);
        Play(b, i);
    }
    EXPECT_NE(a.StateHash(), b.StateHash());
}

TEST(Determinism, PinnedStateAfterAScriptedGame) {
    World w(2026, nullptr, nullptr);
    w.StartGame(false);
    for (int i = 0; i < 60 * 180; ++i) Play(w, i);
    // Pinned on purpose: any change to the simulation's results shows up here. When a change is
    // meant to alter results, update the value deliberately and say so in the change.
    // The same on every build (tests/crossbuild/run.sh checks the wasm build against it).
    EXPECT_EQ(w.StateHash(), 3229642706709437046ull) << w.StateHash();
}

TEST(Determinism, ParticleOnlyDrawsHappenOnlyWithAPool) {
    Core::Rng particleRng(5);
    Particles particles(5000, particleRng);
    SpringGrid grid(World::Arena.Min(), World::Arena.Max(), 1.5f);
    World plain(99, nullptr, nullptr);
    World fancy(99, &grid, &particles);
    plain.StartGame(false);
    fancy.StartGame(false);

    // Standing still and firing: no exhaust, so the world's draws match.
    for (int i = 0; i < 60; ++i) {
        plain.Update(Step, Aiming({1, 0}));
        fancy.Update(Step, Aiming({1, 0}));
    }
    EXPECT_EQ(plain.Rng.State(), fancy.Rng.State());
    EXPECT_GT(particles.Count(), 0) << "wall sparks";

    // Moving fast: the exhaust draws from the world's Rng only where there is a pool.
    plain.Update(Step, Moving({1, 0}));
    fancy.Update(Step, Moving({1, 0}));
    plain.Update(Step, Moving({1, 0}));
    fancy.Update(Step, Moving({1, 0}));
    EXPECT_NE(plain.Rng.State(), fancy.Rng.State());
}

TEST(Determinism, WithGridAndParticlesTwoWorldsAgree) {
    Core::Rng rngA(5), rngB(5);
    Particles pa(5000, rngA), pb(5000, rngB);
    SpringGrid ga(World::Arena.Min(), World::Arena.Max(), 1.5f), gb(World::Arena.Min(), World::Arena.Max(), 1.5f);
    World a(31, &ga, &pa);
    World b(31, &gb, &pb);
    a.StartGame(false);
    b.StartGame(false);
    int peak = 0;
    for (int i = 0; i < 60 * 120; ++i) {
        Play(a, i);
        Play(b, i);
        ASSERT_EQ(a.StateHash(), b.StateHash()) << "step " << i;
        ASSERT_EQ(pa.Count(), pb.Count()) << "step " << i;
        peak = std::max(peak, pa.Count());
    }
    EXPECT_GT(peak, 500);
    for (int i = 0; i < ga.PointCount(); ++i) ASSERT_EQ(ga.Position(i), gb.Position(i)) << i;
}

TEST(Determinism, BombWithParticlesBurstsEveryEnemyInPlay) {
    Core::Rng rng(5);
    Particles particles(5000, rng);
    World w(8, nullptr, &particles);
    w.StartGame(false);
    for (int i = 0; i < 15; ++i) w.Spawn(EnemyKind::Grunt, {-30.0f + 4 * i, 25}, 0);
    for (int i = 0; i < 5; ++i) w.Spawn(EnemyKind::Grunt, {-30.0f + 4 * i, -25}, 10);
    w.Update(0, {});
    particles.Clear();
    w.Update(Step, Bombing());
    // 15 explosions of 22 particles (not the 5 still spawning) and the bomb's own 260.
    EXPECT_EQ(particles.Count(), 15 * 22 + 260);
}

} // namespace
} // namespace Orvex::Game::Testing
