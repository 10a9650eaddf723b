// The player's drawing options: the default style draws exactly what was always drawn, and
// each option changes only its own part of the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BatchReader.h"
#include "core/Rng.h"
#include "game/Enemy.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "render/WorldRenderer.h"

namespace Orvex::Render {
namespace {

using Core::Color;
using Core::Rect;
using Core::Vector2;
using Game::Enemy;
using Game::EnemyKind;
using Game::Palette;
using Game::World;
using Test::DrawnLine;

constexpr Rect View{-50, -40, 100, 80};
constexpr size_t GridLines = 46 * 60 + 61 * 45;
constexpr size_t BombLines = 128; // the two rings, drawn last

// A grid pushed by a blast, a few sparks, a snake, a grunt and a bomb going off.
struct Busy : Test::BatchFixture {
    Game::SpringGrid Grid{World::Arena.Min(), World::Arena.Max(), 1.5f};
    Core::Rng Rng{3};
    Game::Particles Sparks{64, Rng};
    World W{1, &Grid, &Sparks};
    Enemy Grunt, Snake;
    std::array<Vector2, Enemy::TailLength> SnakeTail;

    Busy() {
        Grid.ExplosiveForce(30, {4, 2}, 20, -4);
        Grid.Update(0.1f);
        Sparks.Burst({1, 1}, Color{0.9f, 0.5f, 0.2f, 1}, 10, 20, 1, 0.13f);
        Sparks.Burst({-1, 2}, Color{0.2f, 0.9f, 0.5f, 1}, Color{1, 1, 1, 1}, 12, 20, 1, 0.13f, true);
        for (Enemy* e : {&Grunt, &Snake}) {
            e->Radius = 1;
            e->Age = 2;
        }
        Grunt.Kind = EnemyKind::Grunt;
        Grunt.Pos = {-10, 5};
        Snake.Kind = EnemyKind::Snake;
        Snake.Pos = {10, -5};
        Snake.Tail = &SnakeTail;
        for (size_t i = 0; i < Snake.Tail->size(); ++i) (*Snake.Tail)[i] = {11.0f + 0.5f * static_cast<float>(i), -5};
        W.Enemies = {&Grunt, &Snake};
        W.PlayerAlive = false;
        W.BombFlash = 0.7f;
        W.BombOrigin = {0, 0};
    }
    ~Busy() { W.Enemies.clear(); }
    std::vector<DrawnLine> Draw(const DrawStyle* style) {
        Batch.Clear();
        if (style) WorldRenderer::Draw(Batch, W, View, {0, 0}, 0.5f, *style);
        else WorldRenderer::Draw(Batch, W, View, {0, 0}, 0.5f);
        return Test::ReadLines(Batch);
    }
    std::vector<LineBatch::Vertex> Vertices(const DrawStyle& style) {
        Draw(&style);
        auto v = Batch.Vertices();
        return {v.begin(), v.end()};
    }
};

bool Same(const LineBatch::Vertex& a, const LineBatch::Vertex& b) {
    return a.pos == b.pos && a.color == b.color && a.uv == b.uv;
}

} // namespace

TEST(DrawStyle, TheDefaultStyleDrawsBitForBitWhatWasDrawnBefore) {
    Busy a, b;
    a.Draw(nullptr);
    auto styled = b.Vertices(DrawStyle{});
    auto plain = a.Batch.Vertices();
    ASSERT_EQ(plain.size(), styled.size());
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_TRUE(Same(plain[i], styled[i])) << "vertex " << i;
}

TEST(DrawStyle, ReducedFlashingDimsTheBombAndTheBigExplosionsSparksOnly) {
    Busy fx;
    auto full = fx.Draw(nullptr);
    DrawStyle reduced;
    reduced.Flash = 0.35f;
    reduced.Sparks = 0.5f;
    auto dim = fx.Draw(&reduced);
    ASSERT_EQ(full.size(), dim.size());
    const size_t sparksFrom = GridLines + 4, sparksTo = sparksFrom + static_cast<size_t>(fx.Sparks.Count());
    int bigDimmed = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        float k = 1;
        if (i >= sparksFrom && i < sparksTo && fx.Sparks.Items()[i - sparksFrom].big) {
            k = 0.5f;
            ++bigDimmed;
        }
        if (i >= full.size() - BombLines) k = 0.35f;
        EXPECT_NEAR(dim[i].C.r, full[i].C.r * k, 1e-6f) << "line " << i;
        EXPECT_NEAR(dim[i].C.g, full[i].C.g * k, 1e-6f) << "line " << i;
        EXPECT_NEAR(dim[i].C.b, full[i].C.b * k, 1e-6f) << "line " << i;
        EXPECT_EQ(dim[i].A, full[i].A);
    }
    EXPECT_EQ(bigDimmed, 12) << "the big explosion's sparks, and only those, are dimmed";
    // Even at its brightest the reduced wave stays well under full white.
    for (size_t i = full.size() - BombLines; i < full.size(); ++i) EXPECT_LT(dim[i].C.b, 0.35f + 1e-6f);
}

TEST(DrawStyle, CalmGridDrawsAQuarterOfTheDisplacementAndNoneAtZero) {
    Busy fx;
    auto gridLines = [&](float motion) {
        DrawStyle s;
        s.GridMotion = motion;
        auto lines = fx.Draw(&s);
        lines.resize(GridLines); // the grid is drawn first, the same lines in the same order at any motion
        return lines;
    };
    const auto flat = gridLines(0);
    // With no motion every end sits on the rest lattice.
    const Vector2 origin = World::Arena.Min();
    const float spacing = 1.5f;
    float offLattice = 0;
    for (const DrawnLine& l : flat) {
        for (Vector2 p : {l.A, l.B}) {
            Vector2 q = (p - origin) * (1 / spacing);
            offLattice = std::max({offLattice, std::abs(q.x - std::round(q.x)), std::abs(q.y - std::round(q.y))});
        }
    }
    EXPECT_LT(offLattice * spacing, 1e-4f);
    // Every end is moved from its rest place by the drawn share of the displacement.
    auto deviation = [&](float motion) {
        const auto lines = gridLines(motion);
        float most = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            most = std::max({most, Vector2::Distance(lines[i].A, flat[i].A), Vector2::Distance(lines[i].B, flat[i].B)});
        return most;
    };
    const float full = deviation(1), calm = deviation(0.25f);
    ASSERT_GT(full, 0.2f) << "the blast must have moved the grid";
    EXPECT_NEAR(calm / full, 0.25f, 0.03f);
    // The simulation is untouched by any of it.
    EXPECT_GT(Vector2::Distance(fx.Grid.Position(fx.Grid.Index(32, 24)).XY(),
                                fx.Grid.RestPosition(fx.Grid.Index(32, 24)).XY()), 0.0f);
}

TEST(DrawStyle, TheColourBlindPaletteRecoloursEnemiesAndTheSnakesTail) {
    Busy fx;
    DrawStyle s;
    s.Enemies = &Palette::ColourBlindEnemies;
    s.Flash = 0; // the bomb's rings out of the way
    auto lines = fx.Draw(&s);
    auto has = [&](Color c) {
        for (const DrawnLine& l : lines)
            if (std::fabs(l.C.r - c.r) < 1e-5f && std::fabs(l.C.g - c.g) < 1e-5f && std::fabs(l.C.b - c.b) < 1e-5f)
                return true;
        return false;
    };
    EXPECT_TRUE(has(Palette::ColourBlindEnemies.Grunt));
    EXPECT_TRUE(has(Palette::ColourBlindEnemies.SnakeHead));
    EXPECT_TRUE(has(Palette::ColourBlindEnemies.SnakeBody * 1.0f));
    EXPECT_FALSE(has(Palette::Grunt));
    EXPECT_FALSE(has(Palette::SnakeHead));
    EXPECT_EQ(lines.size(), fx.Draw(nullptr).size()) << "the shapes stay as they are";
}

} // namespace Orvex::Render
