// Recording cost per frame, the size of a replay, and `--verify` of a 10-minute game.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/World.h"
#include "game/Pilot.h"
#include "platform/codec/Deflate.h"
#include "platform/codec/ZlibCodec.h"
#include "replay/GameSetup.h"
#include "replay/Recorder.h"
#include "replay/Verify.h"

namespace {

using namespace Orvex;

// Times recording, encoding and verifying, mostly on one scripted ten-minute game of 36000 frames.
// TenMinuteGame plays it on first use and hands the same recorder to every later caller, so the
// encoding and verifying benchmarks share their data and must not change it. Recording alone is
// timed on a separate recorder with made-up controls.
constexpr int TenMinutes = 60 * 60 * 10;

/// Ten minutes of frames of the scripted pilot (with the sparks the live game has), recorded.
const Replay::Recorder& TenMinuteGame() {
    static Replay::Recorder rec = [] {
        Replay::Recorder r;
        int gameOverAt = -1;
        Core::Rng sparkRng(9);
        Game::Particles sparks(5000, sparkRng);
        Game::World w(2026, nullptr, &sparks);
        // The recorder and StartGame get the same generator state and options, read before the
        // game begins; otherwise the recorded frames would be replayed from a different start.
        r.Begin(w.Rng.State(), {});
        Replay::StartGame(w, w.Rng.State(), {});
        for (int i = 0; i < TenMinutes; ++i) {
            // Controls are chosen from the world before it moves, and the same step and controls
            // go to the world and the recorder.
            const Game::Controls c = Game::Testing::Pilot(w, i);
            w.Update(Game::Testing::PilotStep, c);
            r.Add(Game::Testing::PilotStep, c);
            if (w.GameOver && gameOverAt < 0) gameOverAt = i;
        }
        // Taken after the last frame, so the score and hash describe the state that all the
        // recorded frames lead to.
        r.Finish(w.Score, w.StateHash());
        // Once its ships are gone the world plays on with enemies only: a heavier load, if anything.
        if (gameOverAt >= 0) std::fprintf(stderr, "ten-minute game: the ships ran out at %.1f s\n", gameOverAt / 60.0);
        std::fprintf(stderr, "ten-minute game: score %lld, %d enemies at the end\n", static_cast<long long>(w.Score),
                     w.EnemyCount());
        return r;
    }();
    return rec;
}

void BM_RecordFrame(benchmark::State& state) {
    Replay::Recorder r;
    r.Begin(1, {});
    Game::Controls c;
    c.Move = {0.6f, -0.8f};
    size_t n = 0;
    for (auto _ : state) {
        c.Aim.x += 1e-3f;
        r.Add(1.0f / 60, c);
        // The recording starts afresh after ReserveFrames frames, with the clock paused, so it
        // stays bounded however many iterations run.
        if (++n == Replay::Recorder::ReserveFrames) {
            state.PauseTiming();
            r.Begin(1, {});
            n = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(r.Frames().data());
}
BENCHMARK(BM_RecordFrame);

void BM_Encode(benchmark::State& state) {
    const Replay::Recorder& r = TenMinuteGame();
    const Platform::Codec::ZlibCodec zlib;
    const Platform::Codec::PortableCodec portable;
    const bool useZlib = state.range(0) == 0;
    size_t bytes = 0;
    for (auto _ : state) bytes = useZlib ? r.Encode(zlib).size() : r.Encode(portable).size();
    state.SetLabel(useZlib ? "zlib" : "portable");
    // The game lasts ten minutes, so 50000 encoded bytes show as 5000 a minute.
    state.counters["bytes_per_minute"] = static_cast<double>(bytes) / 10.0;
    state.counters["raw_bytes_per_minute"] = static_cast<double>(Replay::EncodeFrames(r.Frames()).size()) / 10.0;
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keyboard play: eight directions for moving and firing, and a display that keeps 60 Hz.
void BM_EncodeKeyboardPlay(benchmark::State& state) {
    std::vector<Replay::Frame> frames(TenMinuteGame().Frames().begin(), TenMinuteGame().Frames().end());
    // Vectors shorter than 0.2 (0.04 squared) become zero. Otherwise each axis counts once it
    // passes 0.38, close to sin 22.5°, which splits unit vectors into eight nearly equal sectors:
    // {0.9, 0.3} gives {1, 0}, while {0.6, -0.8} gives {0.707, -0.707}, scaled by k to keep length
    // 1.
    auto snap = [](Core::Vector2 v) {
        if (v.SqrMagnitude() < 0.04f) return Core::Vector2{};
        const float k = 0.70710677f;
        const float x = v.x > 0.38f ? 1.0f : v.x < -0.38f ? -1.0f : 0.0f;
        const float y = v.y > 0.38f ? 1.0f : v.y < -0.38f ? -1.0f : 0.0f;
        return x != 0 && y != 0 ? Core::Vector2{x * k, y * k} : Core::Vector2{x, y};
    };
    for (Replay::Frame& f : frames) {
        f.Input.Move = snap(f.Input.Move);
        f.Input.Aim = snap(f.Input.Aim);
    }
    const Platform::Codec::ZlibCodec zlib;
    const Platform::Codec::PortableCodec portable;
    const bool useZlib = state.range(0) == 0;
    Replay::Header h = TenMinuteGame().Header();
    size_t bytes = 0;
    // The two codecs are different types, so one is cast to the interface to give the conditional
    // a common type.
    for (auto _ : state) bytes = Replay::Encode(h, frames, useZlib ? static_cast<const Platform::ICodec&>(zlib) : portable).size();
    state.SetLabel(useZlib ? "zlib" : "portable");
    state.counters["bytes_per_minute"] = static_cast<double>(bytes) / 10.0;
}
BENCHMARK(BM_EncodeKeyboardPlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What `orvex --verify` does with a 10-minute file: decode, then play every frame.
void BM_Verify10MinuteGame(benchmark::State& state) {
    const Platform::Codec::ZlibCodec zlib;
    const std::vector<uint8_t> file = TenMinuteGame().Encode(zlib);
    bool matches = false;
    for (auto _ : state) {
        Replay::Decoded d = Replay::Decode(file, zlib);
        matches = Replay::Play(d.Replay).Matches;
    }
    // A replay that ends differently would make the timing meaningless, so it is reported as an
    // error.
    if (!matches) state.SkipWithError("the replay did not match");
}
BENCHMARK(BM_Verify10MinuteGame)->Unit(benchmark::kMillisecond);

} // namespace
