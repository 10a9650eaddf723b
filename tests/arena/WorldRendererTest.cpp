/*
 * Draws hand-built worlds and single enemies through WorldRenderer into a line batch, then checks
 * what landed there. Most tests read the batch back as lines and compare counts, end points,
 * colours and widths against worked values, while two build a second reference batch call by call
 * and compare raw vertex bytes. Because lines are appended in draw order, an index into the batch
 * tells which layer or shape a line belongs to, and the expected counts double as a check on that
 * order. Enemies put into a world by hand stay owned by the test, so the world's list has to be
 * emptied before either side is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BatchReader.h"
#include "core/PortableMath.h"
#include "game/Enemy.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/Shapes.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "render/WorldRenderer.h"

using Orvex::Core::Color;
using Orvex::Core::Rect;
using Orvex::Core::Rng;
using Orvex::Core::Vector2;
using Orvex::Game::Enemy;
using Orvex::Game::EnemyKind;
using Orvex::Game::Palette;
using Orvex::Game::World;
using Orvex::Render::WorldRenderer;
using Orvex::Test::ReadLines;

namespace {

// The arena border is drawn in every frame, even for an empty world. Without a grid it comes
// first, so lines[BorderLines] is the first line of the actual subject.
constexpr int BorderLines = 4;

// Age, Phase and Angle are non-zero so that animation and rotation show up in the output. Active
// keeps its default, and the 40-line black hole expected below depends on that default being
// false.
Enemy MakeEnemy(EnemyKind kind, Vector2 pos) {
    Enemy e;
    e.Kind = kind;
    e.Pos = pos;
    e.Radius = Enemy::RadiusFor(kind);
    e.Age = 1.3f;
    e.Phase = 17;
    e.Angle = 0.4f;
    return e;
}

// A world without grid or particles whose enemy list the test fills with its own enemies.
struct Scene : Orvex::Test::BatchFixture {
    World W{1, nullptr, nullptr};
    // Owns the enemies, while W.Enemies holds raw pointers to them. Each sits in its own
    // allocation, so its address and the reference returned by Add survive growth of this vector.
    std::vector<std::unique_ptr<Enemy>> Mine;
    // Members are destroyed in reverse order, so Mine frees the enemies before W goes. Emptying
    // the list first keeps W from being destroyed with dangling pointers in it.
    ~Scene() { W.Enemies.clear(); }
    Enemy& Add(EnemyKind kind, Vector2 pos) {
        Mine.push_back(std::make_unique<Enemy>(MakeEnemy(kind, pos)));
        W.Enemies.push_back(Mine.back().get());
        return *Mine.back();
    }
    // Returns the lines drawn beyond the border, so 0 means nothing else was visible. The batch is
    // cleared first but keeps this frame's lines afterwards for ReadLines or Vertices. Time is
    // fixed at 0, where the border's pulse is exactly 0.85.
    int Draw(Rect view) {
        Batch.Clear();
        WorldRenderer::Draw(Batch, W, view, view.Center(), 0);
        return Batch.Count() - BorderLines;
    }
};

bool Near(Color a, Color b) {
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
           std::fabs(a.a - b.a) < 1e-5f;
}

} // namespace

TEST(WorldRenderer, EveryKindDrawsItsOwnOutline) {
    struct Case { EnemyKind kind; int lines; };
    // The counts add up from the parts: a wanderer has 4 blades of 3 lines, a grunt 2 diamonds of
    // 4, a black hole rings of 24 and 16. The snake shows just its 3 head lines because it has no
    // tail here. The value 42 matches no kind and must draw nothing.
    const Case cases[] = {
        {EnemyKind::Wanderer, 12},  {EnemyKind::Grunt, 8},      {EnemyKind::Weaver, 7},
        {EnemyKind::Square, 8},     {EnemyKind::MiniSquare, 4}, {EnemyKind::Snake, 3},
        {EnemyKind::BlackHole, 40}, {EnemyKind::Repulsar, 18},  {EnemyKind::Mayfly, 4},
        {EnemyKind::Proto, 8},      {static_cast<EnemyKind>(42), 0},
    };
    for (const Case& c : cases) {
        Orvex::Test::BatchFixture fx;
        Enemy e = MakeEnemy(c.kind, {3, 4});
        WorldRenderer::DrawEnemy(fx.Batch, e, 0);
        auto lines = ReadLines(fx.Batch);
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << static_cast<int>(c.kind);
        // With no lines expected there is no lines[0] to read.
        if (c.lines) {
            EXPECT_EQ(lines[0].C, Palette::For(c.kind)) << static_cast<int>(c.kind);
        }
        for (const auto& l : lines) {
            // Culling keeps an enemy only while a box reaching 3 units from its position overlaps
            // the view. An outline reaching further could vanish while part of it was still in
            // sight.
            EXPECT_LT(Vector2::Distance(l.A, e.Pos), 2.5f) << static_cast<int>(c.kind);
            EXPECT_TRUE(l.Caps);
        }
    }
}

// Outlines reach the batch gathered over many enemies; the vertices must be exactly those of one
// LineBatch::Shape call per outline, with the shield arcs in between.
TEST(WorldRenderer, GatheredOutlinesWriteTheVerticesOfOneShapeCallEach) {
    using Orvex::Game::Shapes;
    constexpr float Pi = 3.14159265f;
    Scene s;
    Orvex::Test::BatchFixture ref;
    // The border must be in the reference too, since whole batches are compared. 0.85 is its
    // brightness at time 0.
    ref.Batch.Rect(World::Arena.Min(), World::Arena.Max(), Palette::Border * 0.85f, 0.3f);
    const EnemyKind kinds[] = {EnemyKind::Wanderer, EnemyKind::Grunt, EnemyKind::Weaver, EnemyKind::Repulsar};
    // All 41 positions, from (-40, 10) to (40, -10), lie well inside the view, so culling plays no
    // part. The last index, 40, is a wanderer, so the frame ends on outlines with no shield arc
    // after them.
    for (int i = 0; i < 41; ++i) {
        const EnemyKind kind = kinds[i % 4];
        Enemy& e = s.Add(kind, {-40.0f + 2 * static_cast<float>(i), 10.0f - 0.5f * static_cast<float>(i)});
        e.Angle = 0.37f * static_cast<float>(i);
        e.Age = 0.11f * static_cast<float>(i);
        const Color c = Palette::For(kind);
        const float r = e.Radius;
        auto& b = ref.Batch;
        switch (kind) {
            case EnemyKind::Wanderer:
                for (int k = 0; k < 4; ++k)
                    b.Shape(Shapes::Blade, e.Pos, e.Angle + static_cast<float>(k) * (Pi / 2), 1.05f * r, c, 0.2f, true);
                break;
            case EnemyKind::Grunt: {
                // The two diamonds pulse against each other: when l is 0.18 the outer one is wide
                // and low, the inner one narrow and tall. Core::Sin is used rather than std::sin
                // because a last-bit difference would fail the byte comparison.
                const float l = 0.18f * Orvex::Core::Sin(6.0f * e.Age + e.Phase);
                b.Shape(Shapes::Diamond, e.Pos, 0, Vector2{r * (1 + l), r * (1 - l)}, c, 0.2f, true);
                b.Shape(Shapes::Diamond, e.Pos, 0, Vector2{0.45f * r * (1 - l), 0.45f * r * (1 + l)}, c * 0.8f, 0.16f,
                        true);
                break;
            }
            case EnemyKind::Weaver:
                b.Shape(Shapes::Square, e.Pos, e.Angle, 0.85f * r, c, 0.2f, true);
                b.Shape(Shapes::Bowtie, e.Pos, e.Angle, 0.85f * r, c * 0.85f, 0.17f, false);
                break;
            default:
                b.Shape(Shapes::Repulsar, e.Pos, e.Angle + 3.0f * e.Age, 0.9f * r, c, 0.2f, true);
                // The arc has to follow its own outline directly. If outlines gathered for later
                // enemies were written ahead of it, the vertices would be the same set in a
                // different order and the comparison would fail.
                b.Arc(e.Pos, 1.25f * r, e.Angle - 1.2f, e.Angle + 1.2f, Color{1, 0.85f, 0.5f, 1}, 0.24f, 10);
                break;
        }
    }
    s.Draw({-50, -40, 100, 80});
    const auto got = s.Batch.Vertices(), want = ref.Batch.Vertices();
    ASSERT_EQ(got.size(), want.size());
    // Compares bits, not values within a tolerance, so even a reordered multiplication in the
    // renderer can show up here.
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size_bytes()), 0);
}

// Draws each kind twice, at time 0 and 123.4, with the same enemy state. Equal points mean that
// motion comes from the enemy's own fields, such as Age, and not from the time argument.
TEST(WorldRenderer, TimeDoesNotAnimateEnemies) {
    Orvex::Test::BatchFixture a, b;
    for (int k = 0; k < Orvex::Game::EnemyKindCount; ++k) {
        Enemy e = MakeEnemy(static_cast<EnemyKind>(k), {0, 0});
        // An active black hole draws more lines than a resting one, so this brings those under the
        // check as well.
        e.Active = true;
        WorldRenderer::DrawEnemy(a.Batch, e, 0);
        WorldRenderer::DrawEnemy(b.Batch, e, 123.4f);
    }
    auto la = ReadLines(a.Batch), lb = ReadLines(b.Batch);
    ASSERT_EQ(la.size(), lb.size());
    for (size_t i = 0; i < la.size(); ++i) EXPECT_EQ(la[i].A, lb[i].A);
}

TEST(WorldRenderer, SpawnFadeFlickersInAsTheEnemyShrinksToSize) {
    struct Case { float spawnLeft, age, fade, scale; };
    const float peak = 3.1415927f / 80;  // sin(40 age) = 1
    // Scale runs from 1.8 at 0.9 s left down to 1 at zero, clamped at both ends: 0.45 s gives 1 +
    // 0.8 * 0.5 = 1.4. Fade is the elapsed share times a flicker: at the peak 0.5 * 1 = 0.5, and
    // at 3 * peak, where the sine is -1, 0.5 * 0.35 = 0.175. Once spawning is over the flicker is
    // gone and fade stays 1.
    const Case cases[] = {
        {1.5f, 0.3f, 0.0f, 1.8f},   {0.9f, peak, 0.0f, 1.8f},   {0.45f, peak, 0.5f, 1.4f},
        {0.45f, 3 * peak, 0.175f, 1.4f}, {0.0f, 0.3f, 1.0f, 1.0f}, {-1.0f, 0.3f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Enemy e = MakeEnemy(EnemyKind::Grunt, {});
        e.SpawnLeft = c.spawnLeft;
        e.Age = c.age;
        float scale = 0;
        EXPECT_NEAR(WorldRenderer::SpawnFade(e, scale), c.fade, 1e-5f) << c.spawnLeft << " " << c.age;
        EXPECT_NEAR(scale, c.scale, 1e-5f) << c.spawnLeft;
    }
    // A just-spawned enemy is drawn fully dark at 1.8 times its size.
    Orvex::Test::BatchFixture fx;
    Enemy e = MakeEnemy(EnemyKind::MiniSquare, {0, 0});
    // Undoes the 0.4 set by MakeEnemy, so the square is upright and its first corner has equal x
    // and y.
    e.Angle = 0;
    e.SpawnLeft = 0.9f;
    WorldRenderer::DrawEnemy(fx.Batch, e, 0);
    auto lines = ReadLines(fx.Batch);
    ASSERT_EQ(lines.size(), 4u);
    // A fade of 0 blacks the lines out, alpha included, but they are still written, hence the
    // count of 4 above.
    EXPECT_EQ(lines[0].C, Color(0, 0, 0, 0));
    float corner = 0.85f * 0.7f * 1.8f;
    EXPECT_NEAR(lines[0].A.x, corner, 1e-5f);
    EXPECT_NEAR(lines[0].A.y, corner, 1e-5f);
}

// An enemy is kept while its 6 x 6 box overlaps the view (strictly); a snake always; bullets by point.
TEST(WorldRenderer, CullingEdges) {
    const Rect view{-10, -10, 20, 20};
    struct Case { const char* name; EnemyKind kind; Vector2 pos; bool drawn; };
    // The view spans -10 to 10. At x = -12.9 the box ends at -9.9 and overlaps; at -13 it ends at
    // exactly -10, and touching does not count.
    const Case cases[] = {
        {"2.9 left", EnemyKind::MiniSquare, {-12.9f, 0}, true},
        {"3 left", EnemyKind::MiniSquare, {-13, 0}, false},
        {"3 right", EnemyKind::MiniSquare, {13, 0}, false},
        {"2.9 above", EnemyKind::MiniSquare, {0, 12.9f}, true},
        {"3 below", EnemyKind::MiniSquare, {0, -13}, false},
        {"snake far away", EnemyKind::Snake, {-40, 30}, true},
    };
    for (const Case& c : cases) {
        Scene s;
        s.Add(c.kind, c.pos);
        EXPECT_EQ(s.Draw(view) > 0, c.drawn) << c.name;
    }
    Scene s;
    // Placed in the middle of the view, so only the Dead flag can hide it.
    s.Add(EnemyKind::MiniSquare, {0, 0}).Dead = true;
    EXPECT_EQ(s.Draw(view), 0) << "dead";

    struct BulletCase { Vector2 pos; bool drawn; };
    // Bullets on the lower edges are kept and those on the upper edges dropped, a half-open range
    // unlike the strict box test for enemies.
    const BulletCase bullets[] = {{{10, 0}, false}, {{-10, 0}, true}, {{0, 10}, false}, {{0, -10}, true}};
    for (const BulletCase& c : bullets) {
        Scene b;
        b.W.Bullets.push_back({c.pos, {0, 40}, 1});
        EXPECT_EQ(b.Draw(view), c.drawn ? 1 : 0) << c.pos.x << "," << c.pos.y;
    }
}

// Which enemies show is settled a run at a time; over several runs, with enemies on both sides
// of every edge, dead ones, far snakes and an empty slot, the frame must hold exactly the
// enemies the plain rule keeps, each drawn as on its own, in list order.
TEST(WorldRenderer, ACrowdOverSeveralRunsDrawsTheEnemiesInViewInOrder) {
    const Rect view{-20, -15, 40, 30};
    Scene s;
    Orvex::Test::BatchFixture ref;
    ref.Batch.Rect(World::Arena.Min(), World::Arena.Max(), Palette::Border * 0.85f, 0.3f);
    Rng rng(11);
    // 203 slots make three full runs of 64 and a partial one of 11. The empty slot at 70 falls
    // inside the second run.
    for (int i = 0; i < 203; ++i) {
        if (i == 70) {
            s.W.Enemies.push_back(nullptr);
            continue;
        }
        const auto kind = static_cast<EnemyKind>(i % Orvex::Game::EnemyKindCount);
        // Half the spread keeps these within 15 by 12.5 of the centre, inside the 20 by 15
        // half-view. With Dead ruled out for them too, the first and last slot of each full run
        // must be drawn, so an off-by-one at a run boundary shows.
        const bool runEdge = i % 64 == 0 || i % 64 == 63;  // always in view
        const float spread = runEdge ? 0.5f : 1.0f;
        Enemy& e = s.Add(kind, {spread * rng.Range(-30.0f, 30.0f), spread * rng.Range(-25.0f, 25.0f)});
        e.Angle = rng.Range(-7.0f, 7.0f);
        e.SpawnLeft = i % 3 == 0 ? rng.Range(0.0f, 1.0f) : 0;
        e.Dead = !runEdge && i % 17 == 5;
        // The culling rule written out for one enemy at a time, with strict comparisons on all
        // four sides.
        const bool inBox = view.XMin() < e.Pos.x + 3 && e.Pos.x - 3 < view.XMax() && view.YMin() < e.Pos.y + 3 &&
                           e.Pos.y - 3 < view.YMax();
        if (!e.Dead && (kind == EnemyKind::Snake || inBox)) WorldRenderer::DrawEnemy(ref.Batch, e, 0, Palette::NormalEnemies);
    }
    s.Draw(view);
    const auto got = s.Batch.Vertices(), want = ref.Batch.Vertices();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size_bytes()), 0);
}

TEST(WorldRenderer, BulletIsAStreakMostlyBehindItsPosition) {
    Scene s;
    // Heading +y at y = 2, the streak runs from 1.1 behind (0.9) to 0.25 ahead (2.25).
    s.W.Bullets.push_back({{1, 2}, {0, 30}, 1});
    s.W.Bullets.push_back({{-1, -2}, {0, 0}, 1});  // no heading: a dot at its position
    ASSERT_EQ(s.Draw({-20, -20, 40, 40}), 2);
    auto lines = ReadLines(s.Batch);
    const auto& l = lines[BorderLines];
    EXPECT_NEAR(l.A.y, 2 - 1.1f, 1e-5f);
    EXPECT_NEAR(l.B.y, 2.25f, 1e-5f);
    EXPECT_EQ(l.C, Palette::Bullet);
    EXPECT_NEAR(l.Width, 0.2f, 1e-6f);
    // A zero velocity has no direction to normalise. A NaN end point would fail this comparison as
    // well.
    EXPECT_LT(Vector2::Distance(lines[BorderLines + 1].A, lines[BorderLines + 1].B), 1e-5f);
}

TEST(WorldRenderer, SnakeTailShrinksAndDimsTowardsItsEndAndPointsAhead) {
    Orvex::Test::BatchFixture fx;
    Enemy e = MakeEnemy(EnemyKind::Snake, {0, 0});
    std::array<Vector2, Enemy::TailLength> tail;
    e.Tail = &tail;
    // Segments trail off to the left every 0.5 units. The last one sits at -11, which fixes the
    // tail at 22 segments and the total at 22 * 4 + 3 = 91 lines.
    for (int n = 0; n < Enemy::TailLength; ++n) (*e.Tail)[static_cast<size_t>(n)] = {-(n + 1) * 0.5f, 0};
    WorldRenderer::DrawEnemy(fx.Batch, e, 0);
    auto lines = ReadLines(fx.Batch);
    ASSERT_EQ(lines.size(), static_cast<size_t>(Enemy::TailLength * 4 + 3));
    // Drawn last segment first; each diamond's tip (1, 0) points at the segment ahead (+x here).
    const float gLast = 1.0f / Enemy::TailLength;
    // Segment size falls from 0.6 next to the head (g = 1) to about 0.266 at the end (g = 1/22).
    // Brightness falls likewise from 1 to just over 0.5.
    const float kLast = 0.25f + 0.35f * gLast;
    EXPECT_NEAR(lines[0].A.x, -11 + 1.2f * kLast, 1e-5f);
    EXPECT_NEAR(lines[0].A.y, 0, 1e-5f);
    EXPECT_TRUE(Near(lines[0].C, Palette::SnakeBody * (0.5f + 0.5f * gLast)));
    // With the tail drawn from its end forwards, the segment nearest the head is the last group of
    // four before the head's own lines.
    const auto& first = lines[(Enemy::TailLength - 1) * 4];
    EXPECT_NEAR(first.A.x, -0.5f + 1.2f * 0.6f, 1e-5f);
    EXPECT_TRUE(Near(first.C, Palette::SnakeBody));
    EXPECT_EQ(lines.back().C, Palette::SnakeHead);
}

TEST(WorldRenderer, BlackHoleRingsFlashWhiteAndRestWhenInactive) {
    for (bool active : {false, true}) {
        Orvex::Test::BatchFixture fx;
        Enemy e = MakeEnemy(EnemyKind::BlackHole, {0, 0});
        e.Active = active;
        // While this is above zero the rings are white instead of their palette colour, and the
        // spawn fade still applies on top.
        e.HitFlash = 0.1f;
        e.SpawnLeft = 0.45f;
        e.Age = 3.1415927f / 80;  // spawn flicker at its peak: fade 0.5
        WorldRenderer::DrawEnemy(fx.Batch, e, 0);
        auto lines = ReadLines(fx.Batch);
        ASSERT_EQ(lines.size(), active ? 88u : 40u);
        const Color white = Color(1, 1, 1, 1) * 0.5f;
        EXPECT_TRUE(Near(lines[0].C, white));
        // The last line belongs to the dimmest ring: 0.5 * 0.6 = 0.3 at rest, 0.5 * 0.34 = 0.17
        // when active.
        EXPECT_TRUE(Near(lines.back().C, active ? white * (0.7f - 0.36f) : white * 0.6f));
    }
    Orvex::Test::BatchFixture fx;
    Enemy e = MakeEnemy(EnemyKind::BlackHole, {0, 0});
    WorldRenderer::DrawEnemy(fx.Batch, e, 0);
    auto lines = ReadLines(fx.Batch);
    EXPECT_NEAR(lines[0].A.x, e.Radius, 1e-5f);  // resting rings have phase 0
    EXPECT_NEAR(lines[24].A.x, 0.55f * e.Radius, 1e-5f);
    EXPECT_TRUE(Near(lines[24].C, Palette::BlackHole * 0.6f));
}

TEST(WorldRenderer, BombWaveGrowsAndFades) {
    struct Case { float flash, radius, k; };
    // A full flash is 1.1. At 0.275 a quarter is left, so k is 0.25 and the radius is 2 + 83 *
    // sqrt(0.75), about 73.9: the wave grows fast at first and then slows.
    const Case cases[] = {{1.1f, 2.0f, 1.0f}, {0.275f, 2 + 83 * std::sqrt(0.75f), 0.25f}, {0.0f, 0, 0}};
    for (const Case& c : cases) {
        Scene s;
        s.W.BombFlash = c.flash;
        s.W.BombOrigin = {3, -2};
        int n = s.Draw({-100, -100, 200, 200});
        if (c.flash == 0) {
            EXPECT_EQ(n, 0);
            continue;
        }
        // Two rings of 64 segments, the outer one first.
        ASSERT_EQ(n, 128);
        auto lines = ReadLines(s.Batch);
        const auto& outer = lines[BorderLines];
        const auto& inner = lines[BorderLines + 64];
        EXPECT_NEAR(outer.A.x, 3 + c.radius, 1e-3f) << c.flash;
        EXPECT_NEAR(outer.A.y, -2, 1e-4f);
        EXPECT_NEAR(inner.A.x, 3 + 0.85f * c.radius, 1e-3f);
        EXPECT_TRUE(Near(outer.C, Color(0.7f * c.k, 0.9f * c.k, c.k, c.k))) << c.flash;
        EXPECT_TRUE(Near(inner.C, Color(0.35f * c.k, 0.45f * c.k, 0.5f * c.k, 0.5f * c.k)));
        EXPECT_NEAR(outer.Width, 0.6f, 1e-5f);
    }
    // A flash of 2 exceeds the full 1.1, so the elapsed share would be negative. It has to be
    // clamped before the square root.
    EXPECT_NEAR(WorldRenderer::BombRadius(2.0f), 2.0f, 1e-6f);  // never NaN before the blast
}

TEST(WorldRenderer, LayersAreDrawnInOrderAndTheShipOnlyWhenAlive) {
    Orvex::Game::SpringGrid grid(Orvex::Game::World::Arena.Min(), Orvex::Game::World::Arena.Max(), 1.5f);
    Rng rng(5);
    Orvex::Game::Particles sparks(16, rng);
    sparks.Add({1, 1}, {}, {0.2f, 0.9f, 0.2f, 1}, 1, 0.1f, 1);
    World w(1, &grid, &sparks);
    // Lives on the stack and is declared after w, so it is destroyed first. The list is cleared at
    // the end of the test for that reason.
    Enemy e = MakeEnemy(EnemyKind::MiniSquare, {5, 5});
    w.Enemies.push_back(&e);
    w.Bullets.push_back({{2, 2}, {1, 0}, 1});
    w.BombFlash = 0.5f;
    Orvex::Test::BatchFixture fx;
    const Rect view{-50, -40, 100, 80};
    for (bool alive : {false, true}) {
        w.PlayerAlive = alive;
        fx.Batch.Clear();
        WorldRenderer::Draw(fx.Batch, w, view, {0, 0}, 0.25f);
        auto lines = ReadLines(fx.Batch);
        // The lattice has 61 by 46 points: 46 rows of 60 segments and 61 columns of 45, 5505 lines
        // in all.
        const size_t gridLines = 46 * 60 + 61 * 45;
        // After the grid come border 4, spark 1, bullet 1, enemy 4, ship 6 if alive, and bomb wave
        // 128. The index i below walks through them in that order.
        ASSERT_EQ(lines.size(), gridLines + 4 + 1 + 1 + 4 + (alive ? 6 : 0) + 128);
        size_t i = gridLines;
        EXPECT_EQ(lines[0].C, Palette::GridMajor);
        // The border pulses with the sine of twice the time, and 2 * 0.25 is 0.5.
        float q = 0.85f + 0.1f * std::sin(0.5f);
        EXPECT_TRUE(Near(lines[i].C, Palette::Border * q));
        EXPECT_NEAR(lines[i].A.x, -45, 1e-5f);
        EXPECT_NEAR(lines[i].A.y, -34, 1e-5f);
        i += 4;
        EXPECT_EQ(lines[i++].C, Color(0.2f, 0.9f, 0.2f, 1));
        EXPECT_EQ(lines[i++].C, Palette::Bullet);
        EXPECT_EQ(lines[i].C, Palette::Square);
        i += 4;
        if (alive) {
            EXPECT_EQ(lines[i].C, Palette::Ship);
            i += 6;
        }
        // The outer bomb ring is 0.6 wide, which identifies the wave as the layer that follows the
        // ship, or the enemies when there is no ship.
        EXPECT_NEAR(lines[i].Width, 0.6f, 1e-5f);
    }
    w.Enemies.clear();
}

TEST(WorldRenderer, TheBusiestArenaFitsTheWorldBatchWithRoomToSpare) {
    // 260 enemies of every kind (four awake black holes, six snakes), 300 bullets, a full pool of
    // 5000 sparks, the bomb wave and the whole grid, all in view.
    Orvex::Game::SpringGrid grid(World::Arena.Min(), World::Arena.Max(), 1.5f);
    Rng rng(11);
    Orvex::Game::Particles sparks(5000, rng);
    World w(7, &grid, &sparks);
    w.StartGame(false);
    w.Freeze = true;
    for (Vector2 h : {Vector2{-30, -20}, Vector2{30, -20}, Vector2{-30, 20}, Vector2{30, 20}})
        w.Spawn(EnemyKind::BlackHole, h, 0).Active = true;
    for (int i = 0; i < 6; ++i) w.Spawn(EnemyKind::Snake, {rng.Range(-43.0f, 43.0f), rng.Range(-32.0f, 32.0f)}, 0);
    const EnemyKind rest[] = {EnemyKind::Wanderer,   EnemyKind::Grunt,    EnemyKind::Weaver, EnemyKind::Square,
                              EnemyKind::MiniSquare, EnemyKind::Repulsar, EnemyKind::Mayfly, EnemyKind::Proto};
    // Starts at 10 because 4 black holes and 6 snakes are already in, which brings the total to
    // 260.
    for (int i = 10; i < 260; ++i)
        w.Spawn(rest[i % 8], {rng.Range(-43.0f, 43.0f), 8 + rng.Range(0.0f, 24.0f)}, 0);
    // Runs before the sparks, bullets and bomb flash are added, so this step cannot age or remove
    // them. It is kept tiny so the enemies stay about where they were put.
    w.Update(0.001f, {});
    ASSERT_EQ(w.Enemies.size(), 260u);
    // Ends only because each Add raises Count until the pool is full.
    while (sparks.Count() < sparks.Capacity())
        sparks.Add({rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f)}, rng.OnUnitCircle() * 30.0f, {1, 1, 1, 1}, 9,
                   0.12f, 1);
    for (int i = 0; i < 300; ++i)
        w.Bullets.push_back({{rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f)}, rng.OnUnitCircle() * 80, 1});
    w.PlayerAlive = true;
    w.BombFlash = 0.6f;

    Orvex::Test::BatchFixture fx;
    WorldRenderer::Draw(fx.Batch, w, {-47, -36, 94, 72}, {0, 0}, 0);
    // A full batch cannot tell an exact fit from an overflow, so the count must stay strictly
    // below capacity for the next check to mean anything.
    ASSERT_LT(fx.Batch.Count(), fx.Batch.Capacity()) << "the fixture's batch dropped lines";
    // Demands a quarter more than this frame uses: 20000 lines, for example, would need BatchLines
    // above 25000.
    EXPECT_LT(fx.Batch.Count() * 5 / 4, WorldRenderer::BatchLines) << fx.Batch.Count() << " lines";
}
