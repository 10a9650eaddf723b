// Enemy separation on a late-game crowd: most discs piled around the ship after chasing it, the
// rest spread over the arena. Each iteration separates the same frame's crowd again (copied in,
// inside the timed region for both ways), by cells and by testing every pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Rng.h"
#include "game/Separation.h"

namespace {

using Orvex::Game::Separator;

struct Crowd {
    std::vector<float> x, y, r;
};

// One frame of chasing: every disc steps towards the ship at the origin.
void Chase(Crowd& c) {
    for (size_t i = 0; i < c.x.size(); ++i) {
        const float d = std::sqrt(c.x[i] * c.x[i] + c.y[i] * c.y[i]);
        if (d < 0.2f) continue;
        c.x[i] -= c.x[i] / d * 0.2f;
        c.y[i] -= c.y[i] / d * 0.2f;
    }
}

// `n` discs of the game's radii after a couple of seconds of chasing and parting, then one
// more step of chasing: the overlaps a frame has to resolve.
const Crowd& LateGame(size_t n) {
    static std::vector<std::pair<size_t, Crowd>> made;
    for (const auto& [size, crowd] : made)
        if (size == n) return crowd;
    constexpr float Radii[] = {1.15f, 1.05f, 1.05f, 1.25f, 0.7f, 0.85f, 1.2f, 0.6f, 0.5f};
    Orvex::Core::Rng rng(7);
    Crowd c;
    for (size_t i = 0; i < n; ++i) {
        c.x.push_back(rng.Range(-44.0f, 44.0f));
        c.y.push_back(rng.Range(-33.0f, 33.0f));
        c.r.push_back(Radii[i % std::size(Radii)]);
    }
    Separator s;
    s.Reserve(n);
    for (int frame = 0; frame < 120; ++frame) {
        // Only some chase: the rest wander, so the arena stays peopled.
        if (frame % 2 == 0) Chase(c);
        s.Separate(c.x.data(), c.y.data(), c.r.data(), n);
    }
    Chase(c);
    made.emplace_back(n, c);
    return made.back().second;
}

void BM_SeparateByCells(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const Crowd& start = LateGame(n);
    Crowd c = start;
    Separator s;
    s.Reserve(n);
    for (auto _ : state) {
        std::copy(start.x.begin(), start.x.end(), c.x.begin());
        std::copy(start.y.begin(), start.y.end(), c.y.begin());
        s.Separate(c.x.data(), c.y.data(), c.r.data(), n);
        benchmark::DoNotOptimize(c.x.data());
    }
    state.counters["reanchors"] = static_cast<double>(s.LastReanchors());
}
BENCHMARK(BM_SeparateByCells)->Arg(165)->Arg(780)->Arg(1550)->Unit(benchmark::kMicrosecond);

void BM_SeparateEveryPair(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const Crowd& start = LateGame(n);
    Crowd c = start;
    for (auto _ : state) {
        std::copy(start.x.begin(), start.x.end(), c.x.begin());
        std::copy(start.y.begin(), start.y.end(), c.y.begin());
        Separator::SeparateEveryPair(c.x.data(), c.y.data(), c.r.data(), n);
        benchmark::DoNotOptimize(c.x.data());
    }
}
BENCHMARK(BM_SeparateEveryPair)->Arg(165)->Arg(780)->Arg(1550)->Unit(benchmark::kMicrosecond);

} // namespace
