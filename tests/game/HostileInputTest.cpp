// Whatever reaches World::Update — NaN, infinite or huge controls, any dt, any director
// clock — the game stays playable: positions finite, the arena's count of enemies bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Noise.h"
#include "WorldFixture.h"

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

class HostileInput : public WorldFixture {};

TEST_F(HostileInput, NonFiniteControlsCountAsReleased) {
    const Controls bad[] = {Moving({NaN, 0}), Moving({0, Inf}), Moving({-Inf, Inf}), Aiming({NaN, NaN}),
                            Aiming({Inf, 0})};
    for (const Controls& c : bad) {
        NewGame();
        Run(30, Moving({1, 0}));
        const Vector2 before = world.PlayerPos;
        Run(120, c);
        EXPECT_TRUE(Finite(world.PlayerPos)) << c.Move.x << "," << c.Move.y << " / " << c.Aim.x << "," << c.Aim.y;
        EXPECT_TRUE(Finite(world.PlayerVel));
        EXPECT_TRUE(std::isfinite(world.PlayerAngle));
        // Counted as released: the ship coasts to a stop close by.
        EXPECT_LT(Vector2::Distance(world.PlayerPos, before), 3.0f);
        // And the game goes on: the stick works again at once.
        Run(60, Moving({0, 1}));
        EXPECT_GT(world.PlayerPos.y, before.y + 5);
    }
}

TEST_F(HostileInput, HugeStickGivesFullSpeedItsWay) {
    for (Vector2 m : {Vector2{1e20f, 0}, Vector2{0, -3e38f}, Vector2{1e30f, 1e30f}}) {
        NewGame();
        Run(30, Moving(m));
        auto sign = [](float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; };
        const Vector2 dir = Vector2{sign(m.x), sign(m.y)}.Normalized();
        EXPECT_NEAR(world.PlayerVel.Magnitude(), 25.0f, 0.5f) << m.x << "," << m.y;
        EXPECT_GT(Vector2::Dot(world.PlayerVel.Normalized(), dir), 0.999f);
    }
}

TEST_F(HostileInput, HugeAimStillFires) {
    NewGame();
    Run(2, Aiming({0, 1e25f}));
    ASSERT_FALSE(world.Bullets.empty());
    EXPECT_GT(world.Bullets.front().Vel.y, 0);
    EXPECT_NEAR(world.Bullets.front().Vel.x, 0, 2.0f);
}

TEST_F(HostileInput, StepLengthIsHeldToItsLimit) {
    // A NaN, negative or infinite dt moves nothing; a huge one counts as the longest step.
    for (float dt : {NaN, -1.0f, -Inf}) {
        NewGame();
        Run(10, Moving({1, 0}));
        const float play = world.PlayTime, clock = world.Director.Time;
        world.Update(dt, Moving({1, 0}));
        EXPECT_EQ(world.PlayTime, play) << dt;
        EXPECT_EQ(world.Director.Time, clock) << dt;
        EXPECT_TRUE(Finite(world.PlayerPos));
    }
    for (float dt : {1.0f, 1e6f, 3e38f, Inf}) {
        NewGame();
        world.Update(dt, {});
        EXPECT_FLOAT_EQ(world.PlayTime, 0.05f) << dt;
        EXPECT_LT(world.EnemyCount(), 20) << dt;
    }
}

TEST(HostileDirector, ClockOfAnyValueSpawnsABoundedCrowd) {
    // The application may set the clock; no value of it asks for more than an arena's worth at
    // once. One long director step runs a single spawn and an event together; the seeds cover
    // every kind of event.
    for (float t : {1e6f, 3e38f, Inf, NaN, -1e9f}) {
        int spawned = 0;
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            World world(seed, nullptr, nullptr);
            world.StartGame(false);
            world.Director.Time = t;
            world.Director.Update(12.5f);
            EXPECT_LE(world.EnemyCount(), 600) << "clock " << t << " seed " << seed;
            spawned += world.EnemyCount();
            for (int i = 0; i < 120; ++i) world.Update(Step, {});
            EXPECT_TRUE(Finite(world.PlayerPos));
            for (const Enemy* e : world.Enemies) ASSERT_TRUE(Finite(e->Pos)) << "clock " << t;
        }
        if (!std::isnan(t)) {
            EXPECT_GT(spawned, 0) << "clock " << t << ": the director should still spawn";
        }
    }
}

TEST(Noise, AnyArgumentGivesAValueInRange) {
    for (float x : {0.5f, -7.25f, 3e9f, -3e9f, 1e30f, -3e38f, Inf, NaN}) {
        for (float y : {0.25f, 2e10f, -Inf, NaN}) {
            const float n = Core::Noise(x, y);
            EXPECT_GE(n, 0.0f) << x << "," << y;
            EXPECT_LE(n, 1.0f) << x << "," << y;
        }
    }
    // Beyond int range the lattice still repeats every 256 cells, as it does near zero.
    EXPECT_EQ(Core::Noise(6442450944.0f, 0.25f), Core::Noise(0.0f, 0.25f));  // 3 * 2^31
    EXPECT_EQ(Core::Noise(-4294967040.0f, 0.25f), Core::Noise(256.0f, 0.25f)); // -(2^32 - 256)
}

} // namespace
} // namespace Orvex::Game::Testing
