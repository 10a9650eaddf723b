// The whole frame as a player gets it: the real GameApp::Tick (and EndFrame) at a busy late
// game held at a fixed load, for thousands of frames. Prints per-frame median, p90, p99 and max.
//
//   orvex_frame_harness [--frames N] [--warmup N] [--enemies N] [--bullets N] [--particles N]
//                       [--gl [--silent]] [--handoff] [--startup] [--passes]
//
// Headless by default (deterministic: the same frames every run). --gl runs the desktop
// platform instead (SDL2 window, OpenGL, OpenAL; use SDL_VIDEODRIVER=offscreen and
// ALSOFT_DRIVERS=null on a machine without a display or sound card) and splits the frame into
// Tick and EndFrame. --handoff also times the vertex hand-off (WriteVertices + CommitMesh of a
// busy frame's bytes) against a memcpy of the same bytes. --startup (with --gl) times the way to
// the first presented frame instead, step by step, from ORVEX_LAUNCH_NS (CLOCK_REALTIME in ns,
// e.g. `ORVEX_LAUNCH_NS=$(date +%s%N) orvex_frame_harness --gl --startup`) or from main.
// --passes also times passes of each measured frame apart, on copies (so the game is not
// disturbed): the grid's step and drawing, the sparks' move and drawing, the enemies' separation
// and drawing, and the frame's kills. They run between the timed frames and leave the caches
// colder (about 3 % on the native frame): time the whole frame without them.
// Any --benchmark_* argument (the test script's smoke run) makes it a short run.
// Where allocations are counted (glibc), ORVEX_ALLOC_TRACE=1 prints a backtrace of the first
// counted allocations made by our own code and ORVEX_HEAP_TRACE=1 the heap after each of the first frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "AllocationCounter.h"
#include "LoadHolder.h"
#include "app/GameApp.h"
#include "audio/AudioManager.h"
#include "audio/SoundBank.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"
#ifdef ORVEX_HARNESS_GL
#include <SDL.h>

#include "platform/sdl/SdlPlatform.h"
#endif

using namespace Orvex;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int Frames = 6000, WarmUp = 600;
    Bench::Load Load;
    bool Gl = false, Handoff = false, Startup = false, Silent = false, Passes = false;
};

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < 0 || v > 10'000'000) return false;
    out = static_cast<int>(v);
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto num = [&](int& out) { return i + 1 < argc && ParseInt(argv[++i], out); };
        bool ok = true;
        if (a == "--frames") ok = num(o.Frames) && o.Frames > 0;
        else if (a == "--warmup") ok = num(o.WarmUp);
        else if (a == "--enemies") ok = num(o.Load.Enemies) && o.Load.Enemies >= 10;
        else if (a == "--bullets") ok = num(o.Load.Bullets);
        else if (a == "--particles") ok = num(o.Load.Particles);
        else if (a == "--gl") o.Gl = true;
        else if (a == "--handoff") o.Handoff = true;
        else if (a == "--startup") o.Startup = true;
        else if (a == "--silent") o.Silent = true;
        else if (a == "--passes") o.Passes = true;
        else if (a.starts_with("--benchmark_")) o.Frames = 120, o.WarmUp = 30; // the test script's smoke run
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "orvex_frame_harness: bad argument \"%s\"\n", argv[i]);
            return false;
        }
    }
    return true;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Series {
    const char* Name;
    std::vector<double> Ms;
    void Print() {
        if (Ms.empty()) return;
        std::vector<double> s = Ms;
        std::sort(s.begin(), s.end());
        auto at = [&](double q) { return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))]; };
        std::printf("%-10s median %8.4f ms  p90 %8.4f  p99 %8.4f  max %8.3f  (p99/median %.2f)\n", Name, at(0.5),
                    at(0.9), at(0.99), s.back(), at(0.99) / std::max(1e-9, at(0.5)));
    }
};

// Hands the holder's keys to the headless devices, with presses on the frames keys go down.
struct HeadlessKeys {
    Platform::Headless::HeadlessPlatform& P;
    void operator()(const Platform::KeyboardState& want) {
        Platform::KeyboardState& k = P.InputState.Keys ? *P.InputState.Keys : P.InputState.Keys.emplace();
        k.AnyPressed = false;
        for (size_t i = 0; i < k.Keys.size(); ++i) {
            k.Keys[i].Pressed = want.Keys[i].Held && !k.Keys[i].Held;
            k.Keys[i].Held = want.Keys[i].Held;
            k.AnyPressed = k.AnyPressed || k.Keys[i].Pressed;
        }
    }
};

// Resident memory of the whole process (the driver's included), from /proc where there is one.
long ResidentKb() {
    long kb = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
        std::fclose(f);
    }
    return kb;
}

void PrintHeap(const char* when) {
    if (!Bench::CountingAllocations()) return;
    std::printf("heap %-34s now %6.2f MB, high-water %6.2f MB (process resident %.1f MB)\n", when,
                static_cast<double>(Bench::HeapBytesNow()) / 1e6, static_cast<double>(Bench::HeapBytesPeak()) / 1e6,
                static_cast<double>(ResidentKb()) / 1e3);
}

// Passes of a frame timed apart on copies, so that the game is not disturbed: the grid's step and
// drawing, the sparks' move and drawing, the separation of the enemies' discs, the enemies' drawing
// and the frame's kills (their bursts and grid pushes).
struct Passes {
    Platform::Headless::HeadlessGraphics gfx;
    Render::LineBatch batch{gfx, gfx.CreateMaterial("OrvexLine"), Render::WorldRenderer::BatchLines};
    Series gridStep{"grid step", {}}, gridDraw{"grid draw", {}}, sparksMove{"sparks move", {}},
        sparksDraw{"sparks draw", {}}, separate{"separate", {}}, enemyDraw{"enemy draw", {}}, kills{"kills", {}};
    // The discs the world separates, where the enemies go next (the world's own gathered arrays are
    // its private scratch): the same kinds, crowd and overlaps, not the same bits.
    Game::Separator separator;
    std::vector<float> discX, discY, discR;
    // Holds no grid and no sparks and borrows the world's enemy list while it draws: the renderer
    // then draws the enemies (and the arena's border) only.
    Game::World enemiesOnly{1, nullptr, nullptr};
    // The kills burst into a full pool of their own, as the game's held load keeps its own: a
    // full pool draws for the slots it overwrites, and the game's generator is not ours to draw.
    Core::Rng burstRng{0x5eed};
    Game::Particles burstPool{5000, burstRng};
    int lastKills = -1;

    explicit Passes(int enemies) {
        const size_t most = static_cast<size_t>(enemies) * 2;
        separator.Reserve(most);
        discX.reserve(most);
        discY.reserve(most);
        discR.reserve(most);
        enemiesOnly.Enemies.reserve(most);
        while (burstPool.Count() < burstPool.Capacity()) burstPool.Burst({0, 0}, {1, 1, 1, 1}, 36, 34.0f, 1.1f, 0.13f);
    }
    ~Passes() { enemiesOnly.Enemies.clear(); } // borrowed, not owned

    void Time(const App::GameApp& app) {
        const Game::World& w = app.World();
        if (!w.Grid || !w.Particles) return;
        const Core::Rect view = Game::World::Arena;
        Game::SpringGrid grid = *w.Grid;
        Game::Particles sparks = *w.Particles;
        auto t0 = Clock::now();
        grid.Update(1.0f / 60.0f);
        auto t1 = Clock::now();
        batch.Clear();
        grid.Draw(batch, view, {0, 0}, {0.1f, 0.1f, 0.4f, 1}, {0.2f, 0.2f, 0.6f, 1}, 0.08f);
        auto t2 = Clock::now();
        sparks.Update(1.0f / 60.0f, view, w.Gravity());
        auto t3 = Clock::now();
        batch.Clear();
        sparks.Draw(batch, view);
        auto t4 = Clock::now();
        gridStep.Ms.push_back(Ms(t1 - t0));
        gridDraw.Ms.push_back(Ms(t2 - t1));
        sparksMove.Ms.push_back(Ms(t3 - t2));
        sparksDraw.Ms.push_back(Ms(t4 - t3));
        TimeSeparate(w);
        TimeEnemyDraw(w, view);
        TimeKills(w, grid);
    }

    void TimeSeparate(const Game::World& w) {
        discX.clear();
        discY.clear();
        discR.clear();
        for (const Game::Enemy* e : w.Enemies) {
            if (e->Dead || e->Spawning() || e->Kind == Game::EnemyKind::BlackHole) continue;
            const Core::Vector2 next = e->Pos + e->Vel * (1.0f / 60.0f);
            discX.push_back(next.x);
            discY.push_back(next.y);
            discR.push_back(e->Radius);
        }
        const auto t0 = Clock::now();
        separator.Separate(discX.data(), discY.data(), discR.data(), discX.size());
        separate.Ms.push_back(Ms(Clock::now() - t0));
    }

    void TimeEnemyDraw(const Game::World& w, Core::Rect view) {
        enemiesOnly.Enemies = w.Enemies;
        batch.Clear();
        const auto t0 = Clock::now();
        Render::WorldRenderer::Draw(batch, enemiesOnly, view, {0, 0}, 0);
        enemyDraw.Ms.push_back(Ms(Clock::now() - t0));
        enemiesOnly.Enemies.clear();
    }

    // As many ordinary explosions as the frame scored kills (none timed on the first frame), at
    // enemies spread over the list.
    void TimeKills(const Game::World& w, Game::SpringGrid& grid) {
        const int n = lastKills < 0 ? 0 : w.Kills >= lastKills ? w.Kills - lastKills : w.Kills;
        lastKills = w.Kills;
        if (n == 0 || w.Enemies.empty()) return;
        const size_t step = std::max<size_t>(1, w.Enemies.size() / static_cast<size_t>(n));
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) {
            const Game::Enemy& e = *w.Enemies[(static_cast<size_t>(i) * step) % w.Enemies.size()];
            const Core::Color c = Game::Palette::NormalEnemies.For(e.Kind);
            const Core::Color light = c + (Core::Color{1, 1, 1, 1} - c) * 0.6f;
            burstPool.Burst(e.Pos, c, light, 36, 34.0f, 1.1f, 0.13f, false);
            grid.ExplosiveForce(4.0f, e.Pos, 7.0f, 0);
        }
        kills.Ms.push_back(Ms(Clock::now() - t0));
    }

    void Print() {
        for (Series* s : {&gridStep, &gridDraw, &sparksMove, &sparksDraw, &separate, &enemyDraw, &kills}) s->Print();
    }
};

template <class Platform, class Keys, class EndFrame>
int Run(Platform& platform, const Options& o, Keys applyKeys, EndFrame endFrame) {
    PrintHeap("before the app");
    App::GameApp app(platform);
    PrintHeap("after GameApp's constructor");
    Bench::LoadHolder holder(app, o.Load);
    // Headless, the same frames every run: the title does not wait on the worker's pace.
    if constexpr (std::is_same_v<Platform, Orvex::Platform::Headless::HeadlessPlatform>) const_cast<Audio::AudioManager&>(app.Audio()).WaitUntilReady(); // the app owns it, not const
    // A player presses Enter after the title's first second, by when the sounds and music are made.
    int titleFrames = 0;
    for (int i = 0; i < 6000 && app.CurrentState() != App::GameApp::State::Playing; ++i) {
        if (!app.Audio().MusicReady()) {
            titleFrames = i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the bank renders on a worker
        }
        holder.PressStart(i - titleFrames);
        applyKeys(holder.Keys());
        app.Tick(platform.BeginFrame());
        endFrame();
        if (std::getenv("ORVEX_HEAP_TRACE") && i < 20) PrintHeap("frame");
    }
    if (app.CurrentState() != App::GameApp::State::Playing) {
        std::fprintf(stderr, "orvex_frame_harness: the game did not start\n");
        return 1;
    }
    PrintHeap("start-up (the title, to the first game frame)");
    Bench::ResetHeapPeak();
    holder.MakeLate();
    Series frame{"frame", {}}, tick{"Tick", {}}, end{"EndFrame", {}};
    frame.Ms.reserve(static_cast<size_t>(o.Frames));
    tick.Ms.reserve(static_cast<size_t>(o.Frames));
    end.Ms.reserve(static_cast<size_t>(o.Frames));
    Bench::AllocationWindow tickAllocs, endAllocs;
    std::optional<Passes> passes; // its own batch is no game data: made only when asked for
    if (o.Passes) passes.emplace(o.Load.Enemies);
    for (int i = 0; i < o.WarmUp + o.Frames; ++i) {
        holder.Hold(i);
        applyKeys(holder.Keys());
        const bool measured = i >= o.WarmUp;
        const auto t0 = Clock::now();
        const auto events = platform.BeginFrame();
        if (measured) tickAllocs.Open();
        app.Tick(events);
        if (measured) tickAllocs.Close();
        const auto t1 = Clock::now();
        if (measured) endAllocs.Open();
        endFrame();
        if (measured) endAllocs.Close();
        const auto t2 = Clock::now();
        if (!measured) continue;
        frame.Ms.push_back(Ms(t2 - t0));
        tick.Ms.push_back(Ms(t1 - t0));
        end.Ms.push_back(Ms(t2 - t1));
        if (passes) passes->Time(app);
    }
    const Bench::LoadCount seen = holder.Seen();
    std::printf("load (last frame): %d enemies (%d black holes active, %d snakes), %d bullets, %d particles; "
                "%d frames after %d warm-up, %d ship losses\n",
                seen.Enemies, seen.ActiveBlackHoles, seen.Snakes, seen.Bullets, seen.Particles, o.Frames, o.WarmUp,
                holder.ShipLosses());
    frame.Print();
    tick.Print();
    end.Print();
    if (passes) passes->Print();
    PrintHeap("in play at the held load");
    // Two builds that play the same frames print the same line: what an optimisation must keep.
    uint64_t sparks = 1469598103934665603ull;
    if (const Game::Particles* ps = app.World().Particles)
        for (int i = 0; i < ps->Count(); ++i) {
            uint32_t bits[4];
            const Game::Particles::P& q = ps->Items()[static_cast<size_t>(i)];
            std::memcpy(bits, &q.pos, 8);
            std::memcpy(bits + 2, &q.vel, 8);
            for (uint32_t b : bits) sparks = (sparks ^ b) * 1099511628211ull;
        }
    std::printf("state hash %016llx, sparks hash %016llx", static_cast<unsigned long long>(app.World().StateHash()),
                static_cast<unsigned long long>(sparks));
    // Headless, the last frame's vertices too: what a drawing optimisation must keep.
    if constexpr (std::is_same_v<Platform, Orvex::Platform::Headless::HeadlessPlatform>) {
        uint64_t drawn = 1469598103934665603ull;
        for (const auto& m : platform.GraphicsState.Meshes)
            for (size_t b = 0, n = static_cast<size_t>(m.VertexCount) * static_cast<size_t>(m.Layout.Stride); b < n; ++b)
                drawn = (drawn ^ m.Vertices[b]) * 1099511628211ull;
        std::printf(", drawn hash %016llx", static_cast<unsigned long long>(drawn));
    }
    std::printf("\n");
    if (Bench::CountingAllocations())
        std::printf("allocations per frame (every thread; ours by call stack): Tick %.2f (ours %.2f), "
                    "EndFrame %.2f (ours %.2f)\n",
                    static_cast<double>(tickAllocs.Calls) / o.Frames, static_cast<double>(tickAllocs.Own) / o.Frames,
                    static_cast<double>(endAllocs.Calls) / o.Frames, static_cast<double>(endAllocs.Own) / o.Frames);
    return 0;
}

#ifdef ORVEX_HARNESS_GL
// Process start to the first presented frame, as main() goes, with the GL driver's share apart.
int Startup(const Options&) {
    const auto wall = [] { return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count(); };
    const char* launch = std::getenv("ORVEX_LAUNCH_NS");
    const double start = launch ? std::strtod(launch, nullptr) / 1e6 : wall();
    // The main thread's own CPU time beside the wall clock: on a busy machine the wall clock
    // also counts waiting for a core.
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double last = start, lastCpu = cpu();
    auto step = [&](const char* what) {
        const double now = wall(), nowCpu = cpu();
        std::printf("%-44s %8.2f ms  (at %8.2f; main thread CPU %7.2f ms)\n", what, now - last, now - start,
                    nowCpu - lastCpu);
        last = now;
        lastCpu = nowCpu;
    };
    step(launch ? "exec and the C++ runtime, to main" : "main");
    Platform::Sdl::SdlOptions so;
    so.Offscreen = true;
    so.StoreOrg = "orvex-bench";
    std::string error;
    auto platform = Platform::Sdl::SdlPlatform::Create(so, &error);
    if (!platform) {
        std::fprintf(stderr, "orvex_frame_harness: no GL platform: %s\n", error.c_str());
        return 1;
    }
    step("SDL window, GL context, OpenAL device");
    platform->Graphics().CreateMaterial("OrvexLine"); // the app's own call finds the program built
    step("line shader compile and link");
    App::GameApp app(*platform);
    step("GameApp (sound bank, hum, batches, grid)");
    app.Tick(platform->BeginFrame());
    step("first Tick");
    platform->EndFrame();
    step("first EndFrame: first frame presented");
    Series early{"frames 2-20", {}};
    for (int i = 0; i < 19; ++i) {
        const auto t0 = Clock::now();
        app.Tick(platform->BeginFrame());
        platform->EndFrame();
        early.Ms.push_back(Ms(Clock::now() - t0));
    }
    early.Print();
    // Our own share of the GameApp step, apart.
    const auto s0 = Clock::now();
    const Audio::SoundBank::Buffers bank = Audio::SoundBank::Build();
    const auto s1 = Clock::now();
    const std::vector<float> hum = Audio::SoundBank::Hum();
    const auto s2 = Clock::now();
    Platform::Headless::HeadlessPlatform headless;
    const auto s3 = Clock::now();
    App::GameApp other(headless);
    const auto s4 = Clock::now();
    std::printf("again, warm: sound bank %.2f ms, hum %.2f ms (now off the path); GameApp on the headless platform %.2f ms\n",
                Ms(s1 - s0), Ms(s2 - s1), Ms(s4 - s3));
    return 0;
}

// Hands the holder's keys to SDL's event queue, which is where the desktop platform reads them.
struct SdlKeys {
    Platform::KeyboardState held{};
    void operator()(const Platform::KeyboardState& want) {
        using Platform::Key;
        static constexpr SDL_Scancode Codes[] = {
            SDL_SCANCODE_W,     SDL_SCANCODE_A,      SDL_SCANCODE_S,      SDL_SCANCODE_D,         SDL_SCANCODE_UP,
            SDL_SCANCODE_DOWN,  SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,  SDL_SCANCODE_SPACE,     SDL_SCANCODE_LSHIFT,
            SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P,
            SDL_SCANCODE_Q,     SDL_SCANCODE_M};
        // The play keys; the ones after M exist only for rebinding.
        static_assert(std::size(Codes) == static_cast<size_t>(Key::M) + 1);
        for (size_t i = 0; i < std::size(Codes); ++i) {
            if (want.Keys[i].Held == held.Keys[i].Held) continue;
            held.Keys[i].Held = want.Keys[i].Held;
            SDL_Event e{};
            e.type = want.Keys[i].Held ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = want.Keys[i].Held ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = Codes[i];
            e.key.keysym.sym = SDL_GetKeyFromScancode(Codes[i]);
            SDL_PushEvent(&e);
        }
    }
};

// A busy frame's vertex bytes through the mesh hand-off, against a memcpy of the same bytes.
void Handoff(Platform::IGraphics& gfx, Platform::IPlatform& platform) {
    constexpr int Capacity = 34000 * 4, Stride = 44, Used = 32000; // vertices: world batch size, a busy frame
    std::vector<uint32_t> indices(static_cast<size_t>(Capacity / 4 * 6));
    for (size_t q = 0; q < indices.size() / 6; ++q) {
        const uint32_t b = static_cast<uint32_t>(q * 4);
        const uint32_t quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    Platform::VertexLayout layout{};
    layout.Stride = Stride;
    layout.Attributes[0] = {3, 0};
    layout.Attributes[1] = {4, 12};
    layout.Attributes[2] = {4, 28};
    const Platform::MeshId mesh = gfx.CreateMesh("handoff", layout, Capacity, indices);
    const size_t bytes = static_cast<size_t>(Used) * Stride;
    std::vector<std::byte> src(bytes, std::byte{1}), dst(bytes);
    Platform::Camera cam{};
    gfx.AddCamera(cam);
    const Platform::MaterialId mat = gfx.CreateMaterial("OrvexLine");
    Series handoff{"hand-off", {}}, copy{"memcpy", {}}, end{"EndFrame", {}};
    for (int i = 0; i < 1200; ++i) {
        platform.BeginFrame();
        const auto t0 = Clock::now();
        std::span<std::byte> out = gfx.WriteVertices(mesh);
        if (out.size() >= bytes) std::memcpy(out.data(), src.data(), bytes);
        gfx.CommitMesh(mesh, Used, Used / 4 * 6);
        const auto t1 = Clock::now();
        std::memcpy(dst.data(), src.data(), bytes);
        const auto t2 = Clock::now();
        gfx.DrawMesh(mesh, mat, cam, 0);
        platform.EndFrame();
        const auto t3 = Clock::now();
        if (i < 200) continue;
        handoff.Ms.push_back(Ms(t1 - t0));
        copy.Ms.push_back(Ms(t2 - t1));
        end.Ms.push_back(Ms(t3 - t2)); // drawing from what was handed over: a cheap hand-off must not make this dearer
    }
    std::printf("vertex hand-off of %zu bytes (mesh of %d bytes), write + commit vs memcpy:\n", bytes, Capacity * Stride);
    handoff.Print();
    copy.Print();
    end.Print();
    gfx.RemoveCamera(cam);
    gfx.DestroyMesh(mesh);
}
#endif

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) return 2;
    if (!o.Gl) {
        Platform::Headless::HeadlessPlatform platform;
        platform.AudioState.Calls.reserve(4096); // emptied every frame
        std::printf("headless platform\n");
        return Run(platform, o, HeadlessKeys{platform}, [&] {
            platform.EndFrame();
            platform.AudioState.Calls.clear(); // the recorder's log is not the game's work
        });
    }
#ifdef ORVEX_HARNESS_GL
    if (o.Startup) return Startup(o);
    Platform::Sdl::SdlOptions so;
    so.Offscreen = true;
    so.Audio = !o.Silent;
    so.StoreOrg = "orvex-bench";
    std::string error;
    auto platform = Platform::Sdl::SdlPlatform::Create(so, &error);
    if (!platform) {
        std::fprintf(stderr, "orvex_frame_harness: no GL platform: %s\n", error.c_str());
        return 1;
    }
    std::printf("desktop platform: OpenGL %s\n", platform->ContextDescription().c_str());
    if (o.Handoff) Handoff(platform->Graphics(), *platform);
    return Run(*platform, o, SdlKeys{}, [&] { platform->EndFrame(); });
#else
    std::fprintf(stderr, "orvex_frame_harness: built without the desktop platform\n");
    return 2;
#endif
}
