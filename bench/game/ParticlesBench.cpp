// Sparks at a late game's load: the kills' bursts landing in a full pool.
#include <benchmark/benchmark.h>

#include "core/Rng.h"
#include "game/Particles.h"

namespace {

using Orvex::Core::Rng;
using Orvex::Core::Vector2;
using Orvex::Game::Particles;

void Fill(Particles& pool, Rng& r) {
    while (pool.Count() < pool.Capacity()) {
        const Vector2 p{r.Range(-44.0f, 44.0f), r.Range(-33.0f, 33.0f)};
        pool.Add(p, r.OnUnitCircle() * r.Range(2.0f, 60.0f), {1, 0.6f, 0.2f, 1}, r.Range(0.5f, 2.5f), 0.12f, 0.985f);
    }
}

// One frame's kills at four times the usual crowd: 40 bursts of 36 sparks into a full pool, so
// every spark also draws the slot it overwrites; two colours (argument 1) as kills make them,
// or one.
void BM_KillBurstsIntoAFullPool(benchmark::State& state) {
    const bool twoColours = state.range(0) != 0;
    Rng r(5);
    Particles pool(5000, r);
    Fill(pool, r);
    for (auto _ : state) {
        for (int k = 0; k < 40; ++k) {
            const Vector2 at{static_cast<float>(k) - 20, 3};
            if (twoColours) pool.Burst(at, {1, 0.4f, 0.1f, 1}, {1, 0.76f, 0.64f, 1}, 36, 34, 1.1f, 0.13f);
            else pool.Burst(at, {1, 0.4f, 0.1f, 1}, 36, 34, 1.1f, 0.13f);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 40 * 36);
}
BENCHMARK(BM_KillBurstsIntoAFullPool)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
