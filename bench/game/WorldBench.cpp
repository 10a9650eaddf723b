// One World::Update at a heavy, fixed load: every kind of enemy (four active black holes and
// several snakes among them), 300 bullets in flight and the ship firing; no grid, no particles.
// Each iteration rebuilds the same arena outside the timed region, so every timed step sees
// the same load.
#include <benchmark/benchmark.h>

#include "core/Rng.h"
#include "game/World.h"

namespace {

using Orvex::Core::Rng;
using Orvex::Core::Vector2;
using Orvex::Game::Controls;
using Orvex::Game::EnemyKind;
using Orvex::Game::World;

constexpr EnemyKind Mix[] = {EnemyKind::Wanderer, EnemyKind::Grunt,    EnemyKind::Weaver,
                             EnemyKind::Square,   EnemyKind::MiniSquare, EnemyKind::Repulsar,
                             EnemyKind::Mayfly,   EnemyKind::Proto,    EnemyKind::Grunt};
constexpr Vector2 Holes[4] = {{-30, -20}, {30, -20}, {-30, 20}, {30, 20}};

struct Load {
    int enemies;
    int snakes;
    int bullets;
};

Vector2 AwayFromShip(Rng& r) {
    for (;;) {
        const Vector2 p{r.Range(-43.0f, 43.0f), r.Range(-32.0f, 32.0f)};
        bool clear = p.SqrMagnitude() > 64;
        for (Vector2 h : Holes) clear = clear && (p - h).SqrMagnitude() > 16;
        if (clear) return p;
    }
}

void Build(World& w, const Load& load) {
    Rng r(4242);
    w.StartGame(false);
    w.Rng = Rng(99);
    for (Vector2 h : Holes) w.Spawn(EnemyKind::BlackHole, h, 0).Active = true;
    for (int i = 0; i < load.snakes; ++i) w.Spawn(EnemyKind::Snake, AwayFromShip(r), 0);
    for (int i = 4 + load.snakes; i < load.enemies; ++i)
        w.Spawn(Mix[static_cast<size_t>(i) % std::size(Mix)], AwayFromShip(r), 0);
    w.Director.AfterDeath(); // the measured step spawns nothing
    w.Update(0, {});         // join them all
    w.Bullets.clear();
    for (int i = 0; i < load.bullets; ++i) {
        const Vector2 p{r.Range(-44.0f, 44.0f), r.Range(-33.0f, 33.0f)};
        w.Bullets.push_back({p, r.OnUnitCircle() * 72.0f, 2.5f});
    }
}

void Step(benchmark::State& state, const Load& load) {
    World w(1, nullptr, nullptr);
    Controls c;
    c.Move = {0.3f, 0.2f};
    c.Aim = {1, 0};
    for (auto _ : state) {
        state.PauseTiming();
        Build(w, load);
        state.ResumeTiming();
        w.Update(1.0f / 60.0f, c);
        benchmark::DoNotOptimize(w.Score);
    }
    state.counters["enemies"] = static_cast<double>(load.enemies);
}

void BM_WorldUpdateWorstCase(benchmark::State& state) { Step(state, {260, 6, 300}); }
BENCHMARK(BM_WorldUpdateWorstCase)->Unit(benchmark::kMicrosecond);

// Growth with the enemy count (bullets and snakes scale along at the same ratio).
void BM_WorldUpdateEnemies(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Step(state, {n, 6 * n / 260, 300});
}
BENCHMARK(BM_WorldUpdateEnemies)->Arg(65)->Arg(130)->Arg(260)->Arg(520)->Arg(1040)->Unit(benchmark::kMicrosecond);

// The same load without bullets, to separate the bullet-against-enemy costs.
void BM_WorldUpdateNoBullets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Step(state, {n, 6 * n / 260, 0});
}
BENCHMARK(BM_WorldUpdateNoBullets)->Arg(260)->Arg(1040)->Unit(benchmark::kMicrosecond);

} // namespace
