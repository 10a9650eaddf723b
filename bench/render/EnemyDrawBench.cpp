// The enemies' share of the world draw: a crowd of every kind, with no grid, sparks or bullets.
#include <benchmark/benchmark.h>

#include "core/Rng.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"

using namespace Orvex;

namespace {

// Spawns n enemies of every kind in turn at random places, updates the world once, then times
// clearing the batch and drawing that unchanged world into it. Nothing is submitted, so the time
// is that of building the lines.
void BM_EnemiesDraw(benchmark::State& state) {
    Core::Rng rng(5);
    Game::World world(3, nullptr, nullptr);
    world.Freeze = true;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto kind = static_cast<Game::EnemyKind>(i % Game::EnemyKindCount);
        // Only the first four rounds of kinds keep their black hole, so a larger crowd has no more
        // than four; later ones become grunts. Snakes are held to six in the same way.
        if (kind == Game::EnemyKind::BlackHole && i >= 4 * Game::EnemyKindCount) kind = Game::EnemyKind::Grunt;
        if (kind == Game::EnemyKind::Snake && i >= 6 * Game::EnemyKindCount) kind = Game::EnemyKind::Wanderer;
        Game::Enemy& e = world.Spawn(kind, {rng.Range(-43.0f, 43.0f), rng.Range(-32.0f, 32.0f)}, 0);
        e.Angle = rng.Range(-3.0f, 3.0f);
        e.Active = kind == Game::EnemyKind::BlackHole;
    }
    world.Update(0.001f, {});
    Platform::Headless::HeadlessGraphics gfx;
    Render::LineBatch batch(gfx, gfx.CreateMaterial("OrvexLine"), 34000);
    const Core::Rect view{-47, -36, 94, 72};
    for (auto _ : state) {
        batch.Clear();
        Render::WorldRenderer::Draw(batch, world, view, {0, 0}, 1.5f);
        benchmark::DoNotOptimize(batch.Vertices().data());
    }
    // Each pass clears the batch first, so this is the line count of one draw, not a running
    // total.
    state.counters["lines"] = batch.Count();
}
BENCHMARK(BM_EnemiesDraw)->Arg(260)->Arg(1040)->Unit(benchmark::kMicrosecond);

} // namespace
