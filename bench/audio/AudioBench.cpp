// Start-up costs of the synthesised sound: every effect at once, and the music
// one step per frame (each must fit well inside a 120 Hz frame).

#include <benchmark/benchmark.h>

#include <chrono>

#include "audio/Music.h"
#include "audio/SoundBank.h"

namespace {

using namespace Orvex::Audio;

void SoundBankBuild(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank::Buffers b = SoundBank::Build();
        benchmark::DoNotOptimize(b[0].data());
    }
}
BENCHMARK(SoundBankBuild)->Name("SoundBank.Build")->Unit(benchmark::kMillisecond);

// What the audio manager's start-up pays for the music: the routine's allocations.
void MusicStart(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<float> result;
        Music::Routine r = Music::Render(result);
        benchmark::DoNotOptimize(&r);
    }
}
BENCHMARK(MusicStart)->Name("Music.Start")->Unit(benchmark::kMillisecond);

// One frame's step of the music routine: steps 1-16 render bars 0-15, step 17 finishes.
// Only the chosen step is timed; the steps before it run untimed on a fresh routine.
void MusicStep(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<float> result;
        Music::Routine r = Music::Render(result);
        for (int i = 1; i < step; ++i) r.Step();
        const auto t0 = std::chrono::steady_clock::now();
        r.Step();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(MusicStep)
    ->Name("Music.Step")
    ->Arg(1)->Arg(3)->Arg(7)->Arg(9)->Arg(10)->Arg(16)->Arg(17)
    ->UseManualTime()
    ->Iterations(20) // each iteration replays the steps before the timed one
    ->Unit(benchmark::kMillisecond);

// A bar mixed tone by tone with no reuse: the plain cost the routine's arrangement avoids.
void PlainBar(benchmark::State& state) {
    Synth s;
    std::vector<float> buf = Synth::Buffer(Music::Seconds);
    Music::Bar bar;
    Music::BarLayers(static_cast<int>(state.range(0)), bar);
    for (auto _ : state) {
        for (int i = 0; i < bar.Count; ++i) s.Tone(buf, bar.Layers[static_cast<size_t>(i)]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainBar)->Name("Music.PlainBar")->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
