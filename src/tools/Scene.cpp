#include "tools/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MathX.h"
#include "game/Controls.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"
#include "tools/Offscreen.h"
#include "tools/Tools.h"

namespace Orvex::Tools {

namespace Scene {

using Core::Vector2;
using Game::EnemyKind;

namespace {

constexpr float Frame = 1.0f / 60.0f;
// About a twelfth of a turn (π/12 is 0.2617994): kept as first written, the picture depends on it.
constexpr float SpiralStep = 0.2618f;
constexpr int BatchLines = Render::WorldRenderer::BatchLines;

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
        const float a = static_cast<float>(i) * Core::MathX::Pi * 2.0f / static_cast<float>(n);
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
        const float a = static_cast<float>(i) * SpiralStep;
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

} // namespace

bool Prepare(std::string_view name, Stage& stage) {
    if (name == "enemies") PrepareEnemies(stage);
    else if (name == "burst") PrepareBurst(stage);
    else return false;
    return true;
}

float HalfHeightFor(float aspect) {
    // The arena plus a margin of 2 units must fit both ways.
    constexpr float Margin = 2;
    const float h = Game::World::Arena.YMax() + Margin, w = Game::World::Arena.XMax() + Margin;
    if (!(aspect > 0)) return h;
    return std::max(h, w / aspect);
}

Outcome Render(std::string_view name, int width, int height, std::vector<uint8_t>& rgba, int& outWidth,
               int& outHeight, std::string* error) {
    auto stage = std::make_unique<Stage>();
    if (!Prepare(name, *stage)) {
        if (error) *error = "no scene named \"" + std::string(name) + "\" (try enemies or burst)";
        return Outcome::UnknownScene;
    }
    auto draw = [&](Render::LineBatch& batch, Core::Rect view) {
        // Grown by 2 units, as the game grows its view, so nothing pops at the picture's edge.
        const Core::Rect grown{view.x - 2, view.y - 2, view.width + 4, view.height + 4};
        Render::WorldRenderer::Draw(batch, stage->World, grown, {0, 0}, stage->Time);
    };
    switch (Offscreen::Render("Orvex scene", width, height, BatchLines, HalfHeightFor, draw, rgba, outWidth,
                              outHeight, error)) {
        case Offscreen::Outcome::Ok: return Outcome::Ok;
        case Offscreen::Outcome::NoContext: return Outcome::NoContext;
        default: return Outcome::Failed;
    }
}

} // namespace Scene

int RunScene(std::span<const std::string_view> args) {
    auto parsed = Offscreen::ParseArgs(args, 2, "orvex --scene enemies|burst FILE.png [--size WxH]");
    if (!parsed) return 2;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    const Scene::Outcome outcome =
        Scene::Render(parsed->Positional[0], parsed->Width, parsed->Height, rgba, w, h, &error);
    if (outcome != Scene::Outcome::Ok) {
        std::fprintf(stderr, "orvex: scene: %s\n", error.c_str());
        return outcome == Scene::Outcome::UnknownScene ? 2 : 1;
    }
    return Offscreen::WritePicture(std::string(parsed->Positional[1]), rgba, w, h);
}

} // namespace Orvex::Tools
