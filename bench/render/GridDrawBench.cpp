// The whole stirred lattice drawn into the line batch, as a frame of play draws it.
#include <benchmark/benchmark.h>

#include "core/Rng.h"
#include "game/Palette.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"

namespace {

using Orvex::Core::Rng;
using Orvex::Game::Palette;
using Orvex::Game::SpringGrid;
using Orvex::Game::World;
using Orvex::Render::LineBatch;

// Stirs a lattice with 40 random pushes and 20 fixed steps, then times drawing it into a batch
// that is cleared before each pass. The lattice does not move inside the loop, so every pass draws
// the same lines.
void BM_GridDraw(benchmark::State& state) {
    Orvex::Platform::Headless::HeadlessGraphics gfx;
    LineBatch batch(gfx, gfx.CreateMaterial("OrvexLine"), 34000);
    SpringGrid g(World::Arena.Min(), World::Arena.Max(), 1.5f);
    Rng r(7);
    for (int i = 0; i < 40; ++i) {
        // Force and x are drawn in their own declarators, which fixes the order of the generator's
        // calls: force, x, then y. As plain function arguments their order would be up to the
        // compiler, and the lattice could differ between builds.
        const float force = r.Range(-8.0f, 12.0f), x = r.Range(-44.0f, 44.0f);
        g.ExplosiveForce(force, {x, r.Range(-33.0f, 33.0f)}, 7, -2);
    }
    for (int i = 0; i < 20; ++i) g.Update(SpringGrid::StepLength);
    g.Update(SpringGrid::StepLength * 0.4f);  // drawn between two steps
    const Orvex::Core::Rect view{-46, -35, 92, 70};
    for (auto _ : state) {
        batch.Clear();
        g.Draw(batch, view, {0.5f, -0.3f}, Palette::Grid, Palette::GridMajor, 0.09f);
        benchmark::DoNotOptimize(batch.Vertices().data());
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(batch.Count());
}
BENCHMARK(BM_GridDraw)->Unit(benchmark::kMicrosecond);

} // namespace
