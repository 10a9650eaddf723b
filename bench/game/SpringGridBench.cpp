// The background lattice at a late game's load: one fixed step of a lattice kept stirred, the
// bullets' pushes of one frame, the black holes' pulls and a handful of explosions.
#include <benchmark/benchmark.h>

#include "core/Rng.h"
#include "game/SpringGrid.h"
#include "game/World.h"

namespace {

using Orvex::Core::Rng;
using Orvex::Core::Vector2;
using Orvex::Game::SpringGrid;
using Orvex::Game::World;

Vector2 Anywhere(Rng& r) {
    const float x = r.Range(-44.0f, 44.0f);
    return {x, r.Range(-33.0f, 33.0f)};
}

SpringGrid ArenaGrid() { return SpringGrid(World::Arena.Min(), World::Arena.Max(), 1.5f); }

// A lattice with ripples everywhere, so the step's springs are stretched as in play.
void Stir(SpringGrid& g) {
    Rng r(7);
    for (int i = 0; i < 40; ++i) {
        const float force = r.Range(-8.0f, 12.0f);
        g.ExplosiveForce(force, Anywhere(r), 7, 0);
    }
    for (int i = 0; i < 20; ++i) g.Update(SpringGrid::StepLength);
}

void BM_GridStep(benchmark::State& state) {
    SpringGrid g = ArenaGrid();
    Stir(g);
    for (auto _ : state) {
        g.ImplosiveForce(2.2f, {-30, -20}, 16);  // keeps the lattice from settling between steps
        g.Update(SpringGrid::StepLength);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GridStep)->Unit(benchmark::kMicrosecond);

// 300 bullets in flight, each pushing the lattice once a frame.
void BM_GridBulletPushes(benchmark::State& state) {
    SpringGrid g = ArenaGrid();
    Stir(g);
    Rng r(11);
    Vector2 at[300];
    for (Vector2& p : at) p = Anywhere(r);
    for (auto _ : state) {
        for (const Vector2& p : at) g.DirectedForce({0.02f, -0.01f, 0}, p, 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GridBulletPushes)->Unit(benchmark::kMicrosecond);

void BM_GridBlackHoles(benchmark::State& state) {
    SpringGrid g = ArenaGrid();
    Stir(g);
    constexpr Vector2 Holes[4] = {{-30, -20}, {30, -20}, {-30, 20}, {30, 20}};
    for (auto _ : state) {
        for (Vector2 h : Holes) g.ImplosiveForce(2.2f, h, 16);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GridBlackHoles)->Unit(benchmark::kMicrosecond);

// Sixteen enemies blown up in one frame.
void BM_GridExplosions(benchmark::State& state) {
    SpringGrid g = ArenaGrid();
    Stir(g);
    Rng r(13);
    Vector2 at[16];
    for (Vector2& p : at) p = Anywhere(r);
    for (auto _ : state) {
        for (const Vector2& p : at) g.ExplosiveForce(4, p, 7, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GridExplosions)->Unit(benchmark::kMicrosecond);

} // namespace
