#include <gtest/gtest.h>

#include <cmath>

#include "BatchReader.h"
#include "game/Particles.h"
#include "game/World.h"

using Orvex::Core::Color;
using Orvex::Core::Rect;
using Orvex::Core::Rng;
using Orvex::Core::Vector2;
using Orvex::Game::Particles;
using Orvex::Game::World;

namespace {

const Rect Arena = World::Arena;

int StepsBetween(Rng before, uint32_t after) {
    for (int n = 0; n < 10000; ++n) {
        if (before.State() == after) return n;
        before.NextUInt();
    }
    return -1;
}

} // namespace

TEST(Particles, AddingToAFullPoolReplacesOneRandomParticle) {
    Rng rng(7);
    Particles pool(4, rng);
    for (int i = 0; i < 4; ++i) pool.Add({float(i), 0}, {}, {1, 1, 1, 1}, 1, 0.1f, 1);
    EXPECT_EQ(rng.State(), Rng(7).State());  // not full yet: no draws

    Rng predicted = rng;
    int slot = static_cast<int>(predicted.NextUInt() % 4);
    pool.Add({99, 99}, {}, {1, 0, 0, 1}, 2, 0.1f, 1);
    EXPECT_EQ(pool.Count(), 4);
    EXPECT_EQ(rng.State(), predicted.State());
    for (int i = 0; i < 4; ++i) {
        const auto& p = pool.Items()[static_cast<size_t>(i)];
        if (i == slot) {
            EXPECT_EQ(p.pos, Vector2(99, 99));
            EXPECT_EQ(p.maxLife, 2.0f);
        } else {
            EXPECT_EQ(p.pos, Vector2(float(i), 0));
        }
    }
}

TEST(Particles, ZeroCapacityPoolDropsEverything) {
    Rng rng(1);
    Particles pool(0, rng);
    pool.Add({}, {}, {}, 1, 1, 1);
    pool.Burst({}, {1, 1, 1, 1}, 5, 10, 1, 0.1f);
    EXPECT_EQ(pool.Count(), 0);
    pool.Update(0.1f, Arena, nullptr);
}

TEST(Particles, BurstsDrawFiveOrSixValuesPerParticleAndStayInTheirRanges) {
    const Color a{1, 0, 0, 1}, b{0, 0, 1, 0.5f};
    for (bool twoColours : {false, true}) {
        Rng rng(12345);
        Particles pool(100, rng);
        Rng before = rng;
        if (twoColours) pool.Burst({1, 2}, a, b, 0, 20, 0.5f, 0.12f);
        else pool.Burst({1, 2}, a, 0, 20, 0.5f, 0.12f);
        EXPECT_EQ(rng.State(), before.State());
        EXPECT_EQ(pool.Count(), 0);

        if (twoColours) pool.Burst({1, 2}, a, b, 40, 20, 0.5f, 0.12f);
        else pool.Burst({1, 2}, a, 40, 20, 0.5f, 0.12f);
        EXPECT_EQ(pool.Count(), 40);
        EXPECT_EQ(StepsBetween(before, rng.State()), 40 * (twoColours ? 6 : 5));
        float lo = twoColours ? 0.2f : 0.25f, hi = twoColours ? 1.2f : 1.25f;
        for (int i = 0; i < 40; ++i) {
            const auto& p = pool.Items()[static_cast<size_t>(i)];
            float s = p.vel.Magnitude();
            EXPECT_GE(s, lo * 20 - 1e-4f);
            EXPECT_LE(s, hi * 20 + 1e-4f);
            EXPECT_GE(p.life, 0.6f * 0.5f - 1e-6f);
            EXPECT_LE(p.life, 1.1f * 0.5f + 1e-6f);
            EXPECT_EQ(p.life, p.maxLife);
            EXPECT_EQ(p.drag, 0.96f);
            EXPECT_EQ(p.width, 0.12f);
            EXPECT_EQ(p.pos, Vector2(1, 2));
            if (twoColours) {
                float t = p.color.b;  // b goes 0 -> 1, so it is the mix factor itself
                EXPECT_NEAR(p.color.r, 1 - t, 1e-6f);
                EXPECT_NEAR(p.color.a, 1 - 0.5f * t, 1e-6f);
            } else {
                EXPECT_EQ(p.color, a);
            }
        }
    }
}

TEST(Particles, ExpiredParticleIsReplacedByTheLastWhichIsStillUpdatedInThatPass) {
    Rng rng(3);
    Particles pool(8, rng);
    pool.Add({0, 0}, {10, 0}, {1, 1, 1, 1}, 0.05f, 0.1f, 1);  // dies
    pool.Add({1, 0}, {10, 0}, {1, 1, 1, 1}, 1.0f, 0.1f, 1);
    pool.Add({2, 0}, {0, 0}, {1, 1, 1, 1}, 0.05f, 0.1f, 1);   // dies, after being moved into slot 0
    pool.Add({3, 0}, {0, 10}, {1, 1, 1, 1}, 1.0f, 0.1f, 1);   // moves into slot 0 next
    pool.Update(0.1f, Arena, nullptr);
    ASSERT_EQ(pool.Count(), 2);
    const auto& first = pool.Items()[0];
    EXPECT_EQ(first.maxLife, 1.0f);
    EXPECT_FLOAT_EQ(first.life, 0.9f);
    EXPECT_FLOAT_EQ(first.pos.x, 3.0f);
    EXPECT_FLOAT_EQ(first.pos.y, 1.0f);
    EXPECT_FLOAT_EQ(pool.Items()[1].pos.x, 2.0f);
    for (int i = 0; i < pool.Count(); ++i) EXPECT_GT(pool.Items()[static_cast<size_t>(i)].life, 0.0f);
}

TEST(Particles, WithoutAWorldParticlesFlyStraightAndSlowByDragPerSixtiethSecond) {
    Rng rng(3);
    Particles pool(2, rng);
    pool.Add({0, 0}, {10, -5}, {1, 1, 1, 1}, 5, 0.1f, 0.9f);
    pool.Update(0.05f, Arena, nullptr);
    const auto& p = pool.Items()[0];
    EXPECT_FLOAT_EQ(p.pos.x, 0.5f);  // moved with the velocity before this frame's drag
    EXPECT_FLOAT_EQ(p.pos.y, -0.25f);
    float k = std::pow(0.9f, 3.0f);
    EXPECT_NEAR(p.vel.x, 10 * k, 1e-5f);
    EXPECT_NEAR(p.vel.y, -5 * k, 1e-5f);
}

TEST(Particles, ActiveBlackHolesBendParticlesTowardsThem) {
    Rng rng(3);
    Particles pool(4, rng);
    Orvex::Game::World world(9, nullptr, &pool);
    world.Freeze = true;
    Orvex::Game::Enemy& hole = world.Spawn(Orvex::Game::EnemyKind::BlackHole, {10, 0}, 0);
    world.Update(0.001f, {});  // joins the hole into play
    pool.Add({0, 0}, {0, 0}, {1, 1, 1, 1}, 5, 0.1f, 1);
    pool.Update(0.05f, World::Arena, world.Gravity());
    EXPECT_EQ(pool.Items()[0].vel, Vector2{}) << "a sleeping hole does not pull";

    hole.Active = true;
    Vector2 g = world.GravityAt({0, 0});
    ASSERT_GT(g.x, 0.0f);
    pool.Update(0.05f, World::Arena, world.Gravity());
    EXPECT_FLOAT_EQ(pool.Items()[0].vel.x, g.x * 0.05f * 1.2f);
    EXPECT_FLOAT_EQ(pool.Items()[0].pos.x, g.x * 0.05f * 1.2f * 0.05f);
}

TEST(Particles, AGravityFieldOfLooseHolesBendsThemWithoutAWorld) {
    Orvex::Game::Enemy hole;
    hole.Kind = Orvex::Game::EnemyKind::BlackHole;
    hole.Pos = {0, 8};
    hole.Active = true;
    const Orvex::Game::Enemy* holes[] = {&hole};
    const Orvex::Game::GravityField field{holes};
    Rng rng(3);
    Particles pool(4, rng);
    pool.Add({0, 0}, {0, 0}, {1, 1, 1, 1}, 5, 0.1f, 1);
    const Vector2 g = field.At({0, 0});
    ASSERT_GT(g.y, 0.0f);
    EXPECT_EQ(g.x, 0.0f);
    pool.Update(0.05f, Arena, field);
    EXPECT_FLOAT_EQ(pool.Items()[0].vel.y, g.y * 0.05f * 1.2f);

    hole.Dead = true;  // dead holes pull nothing, as asleep ones
    EXPECT_TRUE(field.At({0, 0}).IsZero());
}

TEST(Particles, WallsPutParticlesBackOnTheEdgeMovingInwards) {
    struct Case { Vector2 pos, vel, wantPos, wantVel; };
    const Case cases[] = {
        {{44.9f, 0}, {10, 3}, {45, 0.3f}, {-10, 3}},     // through the right wall
        {{46, 0}, {-1, 0}, {45, 0}, {-1, 0}},            // beyond it, already turning: still leftwards
        {{-44.95f, 0}, {-10, 0}, {-45, 0}, {10, 0}},
        {{0, 33.95f}, {0, 10}, {0, 34}, {0, -10}},
        {{0, -33.95f}, {2, -10}, {0.2f, -34}, {2, 10}},
        {{44.95f, 33.95f}, {10, 10}, {45, 34}, {-10, -10}},  // a corner flips both
    };
    for (const Case& c : cases) {
        Rng rng(3);
        Particles pool(1, rng);
        pool.Add(c.pos, c.vel, {1, 1, 1, 1}, 5, 0.1f, 1);
        pool.Update(0.1f, Arena, nullptr);
        const auto& p = pool.Items()[0];
        EXPECT_NEAR(p.pos.x, c.wantPos.x, 1e-5f) << c.pos.x << "," << c.pos.y;
        EXPECT_NEAR(p.pos.y, c.wantPos.y, 1e-5f) << c.pos.x << "," << c.pos.y;
        EXPECT_EQ(p.vel, c.wantVel) << c.pos.x << "," << c.pos.y;
    }
}

TEST(Particles, StreaksFadeAndThinWithLifeAndPointAlongTheirMotion) {
    Orvex::Test::BatchFixture fx;
    Rng rng(3);
    Particles pool(8, rng);
    const Color c{1, 0.5f, 0.25f, 0.6f};
    pool.Add({1, 1}, {0, 0}, c, 2, 0.2f, 1);      // at rest, full life
    pool.Add({5, -50}, {0, 100}, c, 2, 0.2f, 1);  // fast: the longest streak
    pool.Add({-5, 0}, {10, 0}, c, 2, 0.2f, 1);
    pool.Update(1.0f, Rect(-100, -100, 200, 200), nullptr);  // all three at half life now
    pool.Add({3, 3}, {0, 0}, c, 2, 0.2f, 1);
    pool.Draw(fx.Batch, Rect(-50, -50, 100, 200));
    auto lines = Orvex::Test::ReadLines(fx.Batch);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& l : lines) EXPECT_TRUE(l.Caps);

    // Half life: colour at 80 %, alpha kept, width at 75 %; rest streak 0.08 towards -x.
    EXPECT_NEAR(lines[0].A.x, 1 - 0.08f, 1e-5f);
    EXPECT_NEAR(lines[0].B.x, 1, 1e-5f);
    EXPECT_NEAR(lines[0].A.y, 1, 1e-5f);
    EXPECT_NEAR(lines[0].C.r, 0.8f, 1e-5f);
    EXPECT_NEAR(lines[0].C.g, 0.4f, 1e-5f);
    EXPECT_NEAR(lines[0].C.a, 0.6f, 1e-6f);
    EXPECT_NEAR(lines[0].Width, 0.15f, 1e-5f);
    EXPECT_NEAR(Vector2::Distance(lines[1].A, lines[1].B), 1.48f, 1e-4f);
    EXPECT_GT(lines[1].B.y, lines[1].A.y);
    EXPECT_NEAR(Vector2::Distance(lines[2].A, lines[2].B), 0.35f + 0.08f, 1e-4f);
    // Full life: full colour and width.
    EXPECT_EQ(lines[3].C, c);
    EXPECT_NEAR(lines[3].Width, 0.2f, 1e-5f);
}

TEST(Particles, DrawSkipsParticlesOutsideTheViewMaxEdgesExclusive) {
    Orvex::Test::BatchFixture fx;
    Rng rng(3);
    Particles pool(8, rng);
    const Vector2 at[] = {{0, 0}, {10, 0}, {0, 10}, {-0.001f, 5}, {5, 5}};
    for (Vector2 p : at) pool.Add(p, {}, {1, 1, 1, 1}, 1, 0.1f, 1);
    pool.Draw(fx.Batch, Rect(0, 0, 10, 10));
    auto lines = Orvex::Test::ReadLines(fx.Batch);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].B.x, 0, 1e-5f);
    EXPECT_NEAR(lines[1].B.x, 5, 1e-5f);
}
