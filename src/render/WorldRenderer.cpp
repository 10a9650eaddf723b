#include "render/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

#include "core/Lanes.h"
#include "core/MathX.h"
#include "core/PortableMath.h"
#include "core/PortableMathLanes.h"
#include "game/Enemy.h"
#include "game/EnemyKinds.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/Shapes.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "render/LineBatch.h"

namespace Orvex::Render {

using Core::Color;
using Core::Rect;
using Core::Vector2;
using Game::Enemy;
using Game::EnemyKind;
using Game::Palette;
using Game::Shapes;
using Game::World;

namespace {

namespace MathX = Core::MathX;

constexpr float BombFlashLength = World::BombFlashSeconds;
// Every spawn-in fades over the director's spawn length, also that of the offspring (mini squares
// 0.25 s, protos 0.15 s), which therefore start part-way in.
constexpr float SpawnFadeSeconds = Game::DirectedSpawnSeconds;
constexpr float EnemyCullHalf = 3.0f;

bool InView(Vector2 p, const Rect& view) {
    return view.XMin() <= p.x && p.x < view.XMax() && view.YMin() <= p.y && p.y < view.YMax();
}

// The view's edges in lanes, for deciding which of four enemies show.
struct ViewLanes {
    Core::Lanes::F4 XMin, XMax, YMin, YMax;
    explicit ViewLanes(const Rect& v)
        : XMin(Core::Lanes::Splat(v.XMin())), XMax(Core::Lanes::Splat(v.XMax())), YMin(Core::Lanes::Splat(v.YMin())),
          YMax(Core::Lanes::Splat(v.YMax())) {}
};

// Bit k set when e[k] shows: alive, and a snake (whose body may reach into view) or with its box
// in view, all four edges tested.
int ShownOfFour(const Enemy* const (&e)[4], const ViewLanes& view) {
    using Core::Lanes::F4;
    using Core::Lanes::I4;
    const F4 x{e[0]->Pos.x, e[1]->Pos.x, e[2]->Pos.x, e[3]->Pos.x};
    const F4 y{e[0]->Pos.y, e[1]->Pos.y, e[2]->Pos.y, e[3]->Pos.y};
    const I4 kind{static_cast<int32_t>(e[0]->Kind), static_cast<int32_t>(e[1]->Kind), static_cast<int32_t>(e[2]->Kind),
                  static_cast<int32_t>(e[3]->Kind)};
    const I4 dead{e[0]->Dead, e[1]->Dead, e[2]->Dead, e[3]->Dead};
    const F4 half = Core::Lanes::Splat(EnemyCullHalf);
    const I4 inside =
        (view.XMin < x + half) & (x - half < view.XMax) & (view.YMin < y + half) & (y - half < view.YMax);
    const I4 snake = kind == static_cast<int32_t>(EnemyKind::Snake);
    return Core::Lanes::Bits((dead == 0) & (snake | inside));
}

void DrawBullets(LineBatch& b, const World& w, const Rect& view) {
    for (const World::Bullet& bullet : w.Bullets) {
        if (!InView(bullet.Pos, view)) continue;
        Vector2 d = bullet.Vel.Normalized();
        b.Line(bullet.Pos - d * 1.1f, bullet.Pos + d * 0.25f, Palette::Bullet, 0.2f, true);
    }
}

using Turn = LineBatch::Turn;
// Enemies go through the gatherer, in the order they are drawn.
using Outlines = LineBatch::Outlines;

void DrawSnakeTail(Outlines& b, const Enemy& e, float f, Color body) {
    if (!e.Tail) return;
    const auto& tail = *e.Tail;
    const int n = static_cast<int>(tail.size());
    for (int i = n - 1; i >= 0; --i) {
        float g = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        Vector2 ahead = i == 0 ? e.Pos : tail[static_cast<size_t>(i - 1)];
        Vector2 at = tail[static_cast<size_t>(i)];
        float angle = MathX::ToAngle(ahead - at);
        float k = 0.25f + 0.35f * std::clamp(g, 0.0f, 1.0f);
        b.Shape(Shapes::Diamond, at, angle, Vector2{1.2f * k, 0.7f * k}, body * (f * (0.5f + 0.5f * g)), 0.16f, true);
    }
}

// How one kind looks: `c` is its colour with the spawn fade `f` applied, `r` its drawn radius.
using DrawKind = void (*)(Outlines& b, const Enemy& e, Color c, float f, float r);

void DrawWanderer(Outlines& b, const Enemy& e, Color c, float, float r) {
    using Core::Lanes::F4;
    // Blade i at Angle + i·π/2, all four turns from one four-lane SinCos.
    const Core::SineCosine4 t = Core::SinCos4(Core::Lanes::Splat(e.Angle) + F4{0, 1, 2, 3} * (MathX::Pi / 2));
    for (int i = 0; i < 4; ++i) b.Shape(Shapes::Blade, e.Pos, Turn{t.Cos[i], t.Sin[i]}, 1.05f * r, c, 0.2f, true);
}

void DrawGrunt(Outlines& b, const Enemy& e, Color c, float, float r) {
    const float l = 0.18f * Core::Sin(6.0f * e.Age + e.Phase);
    const Turn none{};  // cos 0 and sin 0 exactly
    b.Shape(Shapes::Diamond, e.Pos, none, Vector2{r * (1 + l), r * (1 - l)}, c, 0.2f, true);
    b.Shape(Shapes::Diamond, e.Pos, none, Vector2{0.45f * r * (1 - l), 0.45f * r * (1 + l)}, c * 0.8f, 0.16f, true);
}

void DrawWeaver(Outlines& b, const Enemy& e, Color c, float, float r) {
    const Turn turn = Turn::Of(e.Angle);
    b.Shape(Shapes::Square, e.Pos, turn, 0.85f * r, c, 0.2f, true);
    b.Shape(Shapes::Bowtie, e.Pos, turn, 0.85f * r, c * 0.85f, 0.17f, false);
}

void DrawSquare(Outlines& b, const Enemy& e, Color c, float, float r) {
    b.Shape(Shapes::Square, e.Pos, e.Angle, 0.85f * r, c, 0.2f, true);
    b.Shape(Shapes::Square, e.Pos, MathX::Pi / 4 - 0.7f * e.Angle, 0.62f * r, c * 0.8f, 0.17f, true);
}

void DrawMiniSquare(Outlines& b, const Enemy& e, Color c, float, float r) {
    b.Shape(Shapes::Square, e.Pos, e.Angle, 0.85f * r, c, 0.18f, true);
}

// The tail, in its own colour, is drawn first by DrawEnemy.
void DrawSnake(Outlines& b, const Enemy& e, Color c, float, float r) {
    b.Shape(Shapes::Triangle, e.Pos, e.Angle, r, c, 0.2f, true);
}

void DrawBlackHole(Outlines& b, const Enemy& e, Color c, float f, float r) {
    if (e.HitFlash > 0) c = Color{f, f, f, f};
    if (e.Active) {
        float big = r * (1.0f + 0.08f * Core::Sin(9.0f * e.Age));
        b.Circle(e.Pos, big, c, 0.28f, 28, e.Age);
        for (int m = 1; m <= 3; ++m) {
            float fm = static_cast<float>(m);
            float ring = big * (1.0f - 0.22f * fm + 0.08f * Core::Sin(5.0f * e.Age + fm));
            b.Circle(e.Pos, ring, c * (0.7f - 0.12f * fm), 0.2f, 20, -(fm + 1.0f) * e.Age);
        }
    } else {
        b.Circle(e.Pos, r, c, 0.22f, 24, 0);
        b.Circle(e.Pos, 0.55f * r, c * 0.6f, 0.16f, 16, 0);
    }
}

void DrawRepulsar(Outlines& b, const Enemy& e, Color c, float f, float r) {
    b.Shape(Shapes::Repulsar, e.Pos, e.Angle + 3.0f * e.Age, 0.9f * r, c, 0.2f, true);
    // The shield, on the side that deflects bullets.
    b.Arc(e.Pos, 1.25f * r, e.Angle - 1.2f, e.Angle + 1.2f, Color{f, 0.85f * f, 0.5f * f, f}, 0.24f, 10);
}

void DrawMayfly(Outlines& b, const Enemy& e, Color c, float, float r) {
    b.Shape(Shapes::Mayfly, e.Pos, e.Angle, Vector2{r, r * (0.75f + 0.25f * Core::Sin(30.0f * e.Age + e.Phase))}, c,
            0.17f, true);
}

void DrawProto(Outlines& b, const Enemy& e, Color c, float, float r) {
    b.Circle(e.Pos, r, c, 0.2f, 8, 6.0f * e.Age);
}

// One drawing per kind, in EnemyKind order; the colours come from the kinds' rows.
struct KindDrawing {
    EnemyKind Kind;
    DrawKind Draw;
};
constexpr KindDrawing KindDrawings[] = {
    {EnemyKind::Wanderer, DrawWanderer},   {EnemyKind::Grunt, DrawGrunt},         {EnemyKind::Weaver, DrawWeaver},
    {EnemyKind::Square, DrawSquare},       {EnemyKind::MiniSquare, DrawMiniSquare}, {EnemyKind::Snake, DrawSnake},
    {EnemyKind::BlackHole, DrawBlackHole}, {EnemyKind::Repulsar, DrawRepulsar},   {EnemyKind::Mayfly, DrawMayfly},
    {EnemyKind::Proto, DrawProto},
};
constexpr bool InKindOrder() {
    for (size_t i = 0; i < std::size(KindDrawings); ++i)
        if (static_cast<size_t>(KindDrawings[i].Kind) != i) return false;
    return std::size(KindDrawings) == Game::EnemyKindCount;
}
static_assert(InKindOrder(), "one drawing per enemy kind, in EnemyKind order");

} // namespace

float WorldRenderer::SpawnFade(const Enemy& e, float& scale) {
    if (!(e.SpawnLeft > 0)) {
        scale = 1;
        return 1;
    }
    float t = std::clamp(1.0f - e.SpawnLeft / SpawnFadeSeconds, 0.0f, 1.0f);
    scale = 1.8f + (1.0f - 1.8f) * t;
    return (0.35f + 0.65f * (0.5f + 0.5f * Core::Sin(40.0f * e.Age))) * t;
}

float WorldRenderer::BombRadius(float bombFlash) {
    float t = 1.0f - bombFlash / BombFlashLength;
    return 2.0f + 83.0f * std::min(std::sqrt(std::max(t, 0.0f)), 1.0f);
}

void WorldRenderer::DrawBorder(LineBatch& b, float time) {
    float q = 0.85f + 0.1f * Core::Sin(2.0f * time);
    b.Rect(World::Arena.Min(), World::Arena.Max(), Palette::Border * q, 0.3f);
}

namespace {
// Each kind's colour looked up once per frame rather than once per enemy.
struct KindColours {
    Color Body[Game::EnemyKindCount];
    Color SnakeBody;
    explicit KindColours(const Palette::EnemySet& set) : SnakeBody(set.SnakeBody) {
        for (int k = 0; k < Game::EnemyKindCount; ++k) Body[k] = set.For(static_cast<EnemyKind>(k));
    }
};

void DrawOne(Outlines& b, const Enemy& e, const KindColours& colours) {
    const auto kind = static_cast<size_t>(e.Kind);
    if (kind >= std::size(KindDrawings)) return;
    float s = 1;
    const float f = WorldRenderer::SpawnFade(e, s);
    if (e.Kind == EnemyKind::Snake) DrawSnakeTail(b, e, f, colours.SnakeBody);
    KindDrawings[kind].Draw(b, e, colours.Body[kind] * f, f, e.Radius * s);
}
} // namespace

void WorldRenderer::DrawEnemy(LineBatch& b, const Enemy& e, float /*time*/, const Palette::EnemySet& colours) {
    Outlines outlines(b);
    DrawOne(outlines, e, KindColours(colours));
}

void WorldRenderer::Draw(LineBatch& b, const World& w, Rect view, Vector2 camCenter, float time,
                         const DrawStyle& style) {
    if (w.Grid) w.Grid->Draw(b, view, camCenter, Palette::Grid, Palette::GridMajor, 0.09f, style.GridMotion);
    DrawBorder(b, time);
    if (w.Particles) w.Particles->Draw(b, view, 1, style.Sparks);
    DrawBullets(b, w, view);
    const KindColours colours(style.Enemies ? *style.Enemies : Palette::NormalEnemies);
    {
        Outlines outlines(b);
        // Which enemies show is settled for a run of them before any is drawn, four at a time and
        // without a branch per enemy: a crowd lies on both sides of the view's edges in no order.
        constexpr size_t Run = 64;
        const Enemy* shown[Run];
        const std::span<Enemy* const> list = w.Enemies;
        const ViewLanes viewLanes(view);
        Enemy none;  // stands in for empty entries and lanes past the end
        none.Dead = true;
        for (size_t start = 0; start < list.size(); start += Run) {
            const size_t end = std::min(list.size(), start + Run);
            size_t n = 0;
            for (size_t i = start; i < end; i += 4) {
                const Enemy* four[4];
                for (size_t k = 0; k < 4; ++k) {
                    Game::FetchAhead(list, i + k, 16);
                    const Enemy* e = i + k < end ? list[i + k] : nullptr;
                    four[k] = e ? e : &none;
                }
                const int shows = ShownOfFour(four, viewLanes);
                for (int k = 0; k < 4; ++k) {
                    shown[n] = four[k];
                    n += static_cast<size_t>((shows >> k) & 1);
                }
            }
            for (size_t k = 0; k < n; ++k) DrawOne(outlines, *shown[k], colours);
        }
    }
    if (w.PlayerAlive) b.Shape(Shapes::Ship, w.PlayerPos, w.PlayerAngle, 1.035f, Palette::Ship, 0.21f, true);
    if (w.BombFlash > 0) {
        float t = 1.0f - w.BombFlash / BombFlashLength;
        float k = (1.0f - t) * style.Flash;
        float radius = BombRadius(w.BombFlash);
        b.Circle(w.BombOrigin, radius, Color{0.7f * k, 0.9f * k, k, k}, 0.6f, 64, 0);
        b.Circle(w.BombOrigin, 0.85f * radius, Color{0.35f * k, 0.45f * k, 0.5f * k, 0.5f * k}, 0.3f, 64, 0);
    }
}

} // namespace Orvex::Render
