#include "tools/Scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/MathX.h"
#include "game/Controls.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"
#include "tools/Tools.h"

namespace Orvex::Tools {

namespace Scene {

using Core::Vector2;
using Game::EnemyKind;

namespace {

constexpr float Frame = 1.0f / 60.0f;
constexpr int BatchLines = 34000;

void Run(Stage& s, int frames, const Game::Controls& input = {}) {
    for (int i = 0; i < frames; ++i) {
        s.World.Update(Frame, input);
        s.Time += Frame;
    }
}

// The showcase ring: one of each kind, 12 units round the centre, the black hole awake.
void SpawnRing(Game::World& w) {
    w.Freeze = true;
    const int n = Game::EnemyKindCount;
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * 3.1415927f * 2.0f / static_cast<float>(n);
        Game::Enemy& e = w.Spawn(static_cast<EnemyKind>(i), {12 * std::cos(a), 12 * std::sin(a)}, 0.1f);
        if (e.Kind == EnemyKind::BlackHole) e.Active = true;
    }
}

void PrepareEnemies(Stage& s) {
    s.World.StartGame(false);
    s.Grid.Reset();
    SpawnRing(s.World);
    Run(s, 45);  // spawn-in done, the hole's pull has bent the grid
}

// Two black holes pull the grid for half a second, then one is shot dead and a bomb follows.
void PrepareBurst(Stage& s) {
    Game::World& w = s.World;
    w.StartGame(false);
    s.Grid.Reset();
    w.Freeze = true;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 0.2618f;
        const float r = 11.0f + static_cast<float>(i % 3) * 5.0f;
        w.Spawn(static_cast<EnemyKind>(i % 6), {r * std::cos(a), r * std::sin(a) * 0.8f}, 0.05f);
    }
    Game::Enemy& doomed = w.Spawn(EnemyKind::BlackHole, {-24, 10}, 0.05f);
    w.Spawn(EnemyKind::BlackHole, {24, -13}, 0.05f);
    Run(s, 6);
    for (Game::Enemy* e : w.Enemies)
        if (e->Kind == EnemyKind::BlackHole) e->Active = true;
    w.Freeze = false;
    Run(s, 30);
    if (!doomed.Dead) w.KillEnemy(doomed, true);
    Run(s, 3);
    Game::Controls bomb;
    bomb.Bomb = true;
    Run(s, 1, bomb);
    Run(s, 6);
}

bool ParseSize(std::string_view s, int& w, int& h) {
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    const auto a = std::from_chars(s.data(), s.data() + x, w);
    const auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    return a.ec == std::errc() && a.ptr == s.data() + x && b.ec == std::errc() && b.ptr == s.data() + s.size() &&
           w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

} // namespace

bool Prepare(std::string_view name, Stage& stage) {
    if (name == "enemies") PrepareEnemies(stage);
    else if (name == "burst") PrepareBurst(stage);
    else return false;
    return true;
}

float HalfHeightFor(float aspect) {
    // The arena plus a margin of 2 units must fit both ways.
    const float h = 36.0f, w = 47.0f;
    if (!(aspect > 0)) return h;
    return std::max(h, w / aspect);
}

Outcome Render(std::string_view name, int width, int height, std::vector<uint8_t>& rgba, int& outWidth,
               int& outHeight, std::string* error) {
    using namespace Platform;
    auto stage = std::make_unique<Stage>();
    if (!Prepare(name, *stage)) {
        if (error) *error = "no scene named \"" + std::string(name) + "\" (try enemies or burst)";
        return Outcome::UnknownScene;
    }
    Sdl::SdlOptions options;
    options.Width = width;
    options.Height = height;
    options.Offscreen = true;
    options.Audio = false;
    options.Title = "Orvex scene";
    auto platform = Sdl::SdlPlatform::Create(options, error);
    if (!platform) return Outcome::NoContext;
    IGraphics& gfx = platform->Graphics();
    const MaterialId material = gfx.CreateMaterial("OrvexLine");
    if (material == 0) {
        if (error) *error = "the line shader \"OrvexLine\" did not build";
        return Outcome::Failed;
    }
    platform->BeginFrame();
    const int w = platform->System().ScreenWidth(), h = platform->System().ScreenHeight();
    Camera cam;
    cam.Aspect = (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    cam.OrthoHalfHeight = HalfHeightFor(cam.Aspect);
    cam.Position = {0, 0, -10};
    cam.ClearColor = true;
    cam.Background = {0, 0, 0, 1};
    gfx.AddCamera(cam);
    bool ok = false;
    {
        Render::LineBatch batch(gfx, material, BatchLines);
        const float hh = cam.OrthoHalfHeight, hw = hh * cam.Aspect;
        const Core::Rect view{-hw - 2, -hh - 2, 2 * hw + 4, 2 * hh + 4};
        Render::WorldRenderer::Draw(batch, stage->World, view, {0, 0}, stage->Time);
        batch.Submit(cam, 0);
        ok = platform->Capture(rgba, outWidth, outHeight);
        batch.Dispose();
    }
    gfx.RemoveCamera(cam);
    if (!ok) {
        if (error) *error = "reading the picture back failed";
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

} // namespace Scene

int RunScene(std::span<const std::string_view> args) {
    std::string_view name;
    std::string path;
    int w = 1280, h = 720;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 1 < args.size()) {
            if (!Scene::ParseSize(args[++i], w, h)) {
                std::fprintf(stderr, "orvex: --size wants WIDTHxHEIGHT, 16 to 8192 each\n");
                return 2;
            }
        } else if (name.empty() && !args[i].starts_with("--")) {
            name = args[i];
        } else if (path.empty() && !args[i].starts_with("--")) {
            path = std::string(args[i]);
        } else {
            std::fprintf(stderr, "orvex: unexpected argument \"%.*s\"\n", static_cast<int>(args[i].size()),
                         args[i].data());
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: orvex --scene enemies|burst FILE.png [--size WxH]\n");
        return 2;
    }
    std::vector<uint8_t> rgba;
    int outW = 0, outH = 0;
    std::string error;
    const Scene::Outcome outcome = Scene::Render(name, w, h, rgba, outW, outH, &error);
    if (outcome != Scene::Outcome::Ok) {
        std::fprintf(stderr, "orvex: scene: %s\n", error.c_str());
        return outcome == Scene::Outcome::UnknownScene ? 2 : 1;
    }
    if (!Platform::Sdl::WritePng(path, rgba, outW, outH)) {
        std::fprintf(stderr, "orvex: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace Orvex::Tools
