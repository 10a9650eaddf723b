// A full world batch: 34000 mixed lines (segments, outlines, circles, text), then the upload.
// The batch writes straight into the mesh's storage, so Submit hands it over without a copy.

#include <benchmark/benchmark.h>

#include "game/Palette.h"
#include "game/Shapes.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/VectorFont.h"

using Orvex::Core::Vector2;
using Orvex::Game::Palette;
using Orvex::Game::Shapes;
using Orvex::Render::LineBatch;
using Orvex::Render::VectorFont;

namespace {

constexpr int Capacity = 34000;

// Roughly a busy frame: a grid of plain segments, a crowd of outlines and circles, some text.
void Fill(LineBatch& batch) {
    batch.Clear();
    for (int i = 0; i < 8000; ++i) {
        const float y = -34.0f + static_cast<float>(i % 120) * 0.57f;
        const float x = -45.0f + static_cast<float>(i / 120) * 0.9f;
        batch.Line({x, y}, {x + 0.9f, y + 0.05f}, Palette::Grid, 0.06f, false);
    }
    for (int i = 0; i < 800; ++i) {
        const Vector2 p{static_cast<float>(i % 60) * 1.5f - 45.0f, static_cast<float>(i / 60) * 2.7f - 34.0f};
        const float a = static_cast<float>(i) * 0.37f;
        batch.Shape(Shapes::Ship, p, a, 0.9f, Palette::Ship, 0.12f, true);
        batch.Shape(Shapes::Repulsar, p, -a, 1.1f, Palette::Repulsar, 0.1f, true);
        batch.Shape(Shapes::Square, p, a, Vector2{1.2f, 0.8f}, Palette::Square, 0.1f, true);
    }
    for (int i = 0; i < 200; ++i) {
        const Vector2 p{static_cast<float>(i % 20) * 4.5f - 45.0f, static_cast<float>(i / 20) * 6.8f - 34.0f};
        batch.Circle(p, 1.7f, Palette::BlackHole, 0.12f, 24, static_cast<float>(i));
        batch.Arc(p, 2.2f, 0.0f, 2.0f, Palette::Proto, 0.08f, 8);
    }
    for (int i = 0; i < 30; ++i)
        VectorFont::Draw(batch, "SCORE 1234567 x8 HIGH SCORES GAME OVER", {-40.0f, 30.0f - static_cast<float>(i)},
                         2.5f, Palette::Hud, 0, -1);
    // Top up with sparks so the batch is exactly full.
    for (int i = 0; batch.Count() < batch.Capacity(); ++i) {
        const float t = static_cast<float>(i) * 0.013f;
        batch.Line({t, -t}, {t + 0.3f, -t + 0.2f}, Palette::Bullet, 0.1f, true);
    }
}

void BM_FillAndSubmit34000(benchmark::State& state) {
    Orvex::Platform::Headless::HeadlessGraphics gfx;
    LineBatch batch(gfx, gfx.CreateMaterial("OrvexLine"), Capacity);
    Orvex::Platform::Camera cam;
    gfx.Pending.reserve(4);
    for (auto _ : state) {
        Fill(batch);
        batch.Submit(cam, 0);
        gfx.Pending.clear();
        benchmark::DoNotOptimize(gfx.Meshes[0].Vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(batch.Count());
}
BENCHMARK(BM_FillAndSubmit34000)->Unit(benchmark::kMillisecond);

void BM_Fill34000(benchmark::State& state) {
    Orvex::Platform::Headless::HeadlessGraphics gfx;
    LineBatch batch(gfx, gfx.CreateMaterial("OrvexLine"), Capacity);
    for (auto _ : state) {
        Fill(batch);
        benchmark::DoNotOptimize(batch.Vertices().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fill34000)->Unit(benchmark::kMillisecond);

} // namespace
