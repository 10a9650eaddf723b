// Frame costs of the living arena: grid steps, the spark pool and the whole world draw.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"

using namespace Orvex;
using Core::Vector2;

namespace {

// Pushes and pulls the lattice before each of 30 steps, so the timed loops start from a grid
// already in motion rather than at rest.
std::unique_ptr<Game::SpringGrid> DisturbedGrid() {
    auto g = std::make_unique<Game::SpringGrid>(Vector2{-45, -34}, Vector2{45, 34}, 1.5f);
    for (int i = 0; i < 30; ++i) {
        g->ExplosiveForce(60, {-20, 10}, 14, 0);
        g->ImplosiveForce(40, {15, -8}, 12);
        g->Update(Game::SpringGrid::StepLength);
    }
    return g;
}

// A pool kept full of long-lived sparks spread over the arena.
void FillPool(Game::Particles& pool, Core::Rng& rng) {
    pool.Clear();
    while (pool.Count() < pool.Capacity()) {
        Vector2 p{rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f)};
        // A life of 1e6 s spans 60 million updates of 1/60 s, so the load does not thin out during
        // timing.
        pool.Add(p, rng.OnUnitCircle() * rng.Range(2.0f, 60.0f), {1, 0.6f, 0.2f, 1}, 1e6f, 0.12f, 0.985f);
    }
}

void AddBlackHoles(Game::World& w) {
    w.Freeze = true;
    w.Spawn(Game::EnemyKind::BlackHole, {-15, 5}, 0).Active = true;
    w.Spawn(Game::EnemyKind::BlackHole, {18, -9}, 0).Active = true;
}

struct BatchHost {
    Platform::Headless::HeadlessGraphics Gfx;
    // Built from Gfx, so Gfx must stay declared above it: members are initialised in declaration
    // order.
    Render::LineBatch Batch{Gfx, Gfx.CreateMaterial("OrvexLine"), 34000};
};

void BM_GridStep(benchmark::State& state) {
    auto g = DisturbedGrid();
    for (auto _ : state) {
        g->ImplosiveForce(30, {15, -8}, 8);  // keeps the lattice moving
        g->Update(Game::SpringGrid::StepLength);
    }
    // Reading a node after the loop keeps the grid's result in use, so the compiler cannot drop
    // the steps.
    benchmark::DoNotOptimize(g->Position(1000));
}
BENCHMARK(BM_GridStep)->Unit(benchmark::kMicrosecond);

void BM_GridFrameOfSixSteps(benchmark::State& state) {
    auto g = DisturbedGrid();
    for (auto _ : state) {
        g->ImplosiveForce(30, {15, -8}, 8);
        // One call covers 0.1 s and the pull is applied once per call, so this times a long frame
        // instead of a single StepLength.
        g->Update(0.1f);
    }
    benchmark::DoNotOptimize(g->Position(1000));
}
BENCHMARK(BM_GridFrameOfSixSteps)->Unit(benchmark::kMicrosecond);

void BM_Particles5000UpdateAndDraw(benchmark::State& state) {
    Core::Rng rng(11);
    Game::Particles pool(5000, rng);
    Game::World world(3, nullptr, &pool);
    AddBlackHoles(world);
    // Spawned enemies wait in a queue; this tiny step lets the black holes join the world before
    // the loop asks for its gravity. The pool is filled afterwards, so it starts full whatever the
    // step did to it.
    world.Update(0.001f, {});
    FillPool(pool, rng);
    BatchHost host;
    const Core::Rect view{-47, -36, 94, 72};
    for (auto _ : state) {
        pool.Update(1.0f / 60.0f, Game::World::Arena, world.Gravity());
        host.Batch.Clear();
        pool.Draw(host.Batch, view);
    }
    // The batch is cleared in each iteration, so this is the line count of the last one, not a
    // sum.
    state.counters["lines"] = host.Batch.Count();
}
BENCHMARK(BM_Particles5000UpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_WorldRendererWorstCase(benchmark::State& state) {
    auto grid = DisturbedGrid();
    Core::Rng rng(11);
    Game::Particles pool(5000, rng);
    Game::World world(3, grid.get(), &pool);
    AddBlackHoles(world);
    // Starts at 2 because AddBlackHoles already spawned two: 258 more make 260, cycling through
    // the kinds in turn.
    for (int i = 2; i < 260; ++i) {
        auto kind = static_cast<Game::EnemyKind>(i % Game::EnemyKindCount);
        world.Spawn(kind, {rng.Range(-43.0f, 43.0f), rng.Range(-32.0f, 32.0f)}, 0);
    }
    world.Update(0.001f, {});
    FillPool(pool, rng);
    for (int i = 0; i < 300; ++i)
        world.Bullets.push_back({{rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f)}, rng.OnUnitCircle() * 80.0f, 1});
    // Set after the only Update, so that step cannot change them; the loop just draws, and each
    // iteration sees the same world.
    world.PlayerAlive = true;
    world.BombFlash = 0.6f;
    BatchHost host;
    const Core::Rect view{-47, -36, 94, 72};
    for (auto _ : state) {
        host.Batch.Clear();
        Render::WorldRenderer::Draw(host.Batch, world, view, {0, 0}, 1.5f);
        benchmark::DoNotOptimize(host.Batch.Vertices().data());
    }
    state.counters["enemies"] = static_cast<double>(world.Enemies.size());
    state.counters["lines"] = host.Batch.Count();
}
BENCHMARK(BM_WorldRendererWorstCase)->Unit(benchmark::kMicrosecond);

} // namespace
