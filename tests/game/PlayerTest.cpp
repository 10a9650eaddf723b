// The ship: movement, weapons and cadence, bullets, loss, respawn and game over.
#include "WorldFixture.h"

#include <cmath>

#include "game/Tuning.h"

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;

// Drives a real World through the fixture, one scripted stick at a time, and reads the result from
// its public fields and the sound log. Most scenes step with RunQuiet, which keeps the director
// from spawning; those about loss use Run, since holding the calm would hide what the director
// does by itself. NewGame clears the log but not the step counter, so logged steps mean something
// as differences, not as absolute numbers.
class Player : public WorldFixture {};

TEST_F(Player, TopSpeedIsTheSameForALongerStick) {
    for (float len : {1.0f, 2.0f}) {
        NewGame();
        RunQuiet(30, Moving({0, len}));
        EXPECT_NEAR(world.PlayerVel.Magnitude(), 25.0f, 0.01f) << "stick length " << len;
    }
}

TEST_F(Player, WallStopsPositionButKeepsVelocitySoTheShipSlides) {
    NewGame();
    // 2.5 s at 25 units a second would cover about 62 units, so the ship is sure to reach the
    // wall. It stops at 44.1, the half-width of 45 less a margin of 0.9.
    RunQuiet(150, Moving({1, 0}));
    EXPECT_FLOAT_EQ(world.PlayerPos.x, 44.1f);
    EXPECT_NEAR(world.PlayerVel.x, 25.0f, 0.01f);

    const float y = world.PlayerPos.y;
    // This stick has length 1, so the velocity settles towards (20, 15). Half a second at nearly
    // 15 upwards gives more than the 5 units asked for below.
    RunQuiet(30, Moving({0.8f, 0.6f}));
    EXPECT_FLOAT_EQ(world.PlayerPos.x, 44.1f);
    EXPECT_GT(world.PlayerPos.y, y + 5.0f) << "slides along the wall";
    EXPECT_GT(world.PlayerVel.x, 19.0f) << "still pressing into the wall";
}

TEST_F(Player, ReleasedStickDecaysSpeedAndKeepsHeading) {
    NewGame();
    RunQuiet(40, Moving({1, 0}));
    const float heading = world.PlayerAngle;
    EXPECT_NEAR(heading, 0.0f, 1e-3f);
    const float s0 = world.PlayerVel.Magnitude();
    // One released step scales the speed by exp(-18/60), about 0.74, so 25 drops to about 18.5.
    // The heading is compared exactly because a centred stick must not write it at all.
    RunQuiet(1);
    EXPECT_NEAR(world.PlayerVel.Magnitude(), s0 * std::exp(-18.0f * Step), 1e-3f);
    EXPECT_EQ(world.PlayerAngle, heading);
}

TEST_F(Player, TurnsOnlyAboveTheStickThreshold) {
    struct Case {
        float stick;
        bool turns;
    };
    // The lengths sit close on both sides of 0.1. A new ship faces up, at half pi, so a turn
    // towards the right shows as an angle falling below 1.5.
    for (Case c : {Case{0.05f, false}, Case{0.099f, false}, Case{0.11f, true}, Case{1.0f, true}}) {
        NewGame();
        RunQuiet(20, Moving({c.stick, 0}));
        EXPECT_GT(world.PlayerPos.x, 0.0f) << "moves slowly in any case";
        if (c.turns) {
            EXPECT_LT(world.PlayerAngle, 1.5f) << c.stick;
        } else {
            EXPECT_FLOAT_EQ(world.PlayerAngle, 1.5707964f) << c.stick;
        }
    }
}

TEST_F(Player, FiringCadenceAtSixtyStepsPerSecond) {
    struct Case {
        int64_t score;
        WeaponKind weapon;
        int everyNthStep;
        size_t bulletsPerVolley;
    };
    const Case cases[] = {
        {0, WeaponKind::Double, 7, 2},      {10000, WeaponKind::Spread, 8, 3},
        {25000, WeaponKind::Rapid, 5, 2},   {50000, WeaponKind::SpreadRear, 7, 5},
        {100000, WeaponKind::Wide, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        NewGame();
        world.Score = c.score;
        EXPECT_EQ(world.Weapon(), c.weapon);
        RunQuiet(1, Aiming({0, 1}));
        EXPECT_EQ(world.Bullets.size(), c.bulletsPerVolley);
        // With the first step this makes 121, so even a weapon firing on every 8th step gives 16
        // volleys, enough gaps to show a cadence that drifts.
        RunQuiet(120, Aiming({0, 1}));
        const std::vector<int> fired = StepsOf(Sfx::Fire);
        ASSERT_GT(fired.size(), 10u);
        for (size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i] - fired[i - 1], c.everyNthStep);
    }
}

TEST_F(Player, AimMustExceedThresholdAndFiresInItsDirectionAtAnyLength) {
    NewGame();
    RunQuiet(30, Aiming({0.19f, 0}));
    // Each axis is 0.1 but the length is about 0.14, still under the threshold, which therefore
    // lies between 0.19 and the 0.25 used below.
    RunQuiet(30, Aiming({0.1f, 0.1f}));
    EXPECT_EQ(Count(Sfx::Fire), 0);
    EXPECT_TRUE(world.Bullets.empty());

    RunQuiet(1, Aiming({0.0f, -0.25f}));
    ASSERT_EQ(world.Bullets.size(), 2u);
    for (const auto& b : world.Bullets) {
        EXPECT_NEAR(b.Vel.Magnitude(), 72.0f, 1e-3f);
        EXPECT_LT(b.Vel.y, -71.9f);
    }
}

TEST_F(Player, WeaponCyclesByScoreFromOneHundredThousand) {
    struct Case {
        int64_t score;
        WeaponKind weapon;
    };
    // Up to 100000 both sides of each limit are tried. From there the weapon changes every 50000
    // points in the order Wide, Rapid, SpreadRear: 1050000 is 19 changes on, and 19 mod 3 is 1, so
    // Rapid.
    const Case cases[] = {
        {0, WeaponKind::Double},          {9999, WeaponKind::Double},       {10000, WeaponKind::Spread},
        {24999, WeaponKind::Spread},      {25000, WeaponKind::Rapid},       {49999, WeaponKind::Rapid},
        {50000, WeaponKind::SpreadRear},  {99999, WeaponKind::SpreadRear},  {100000, WeaponKind::Wide},
        {149999, WeaponKind::Wide},       {150000, WeaponKind::Rapid},      {200000, WeaponKind::SpreadRear},
        {250000, WeaponKind::Wide},       {300000, WeaponKind::Rapid},      {1000000, WeaponKind::Wide},
        {1050000, WeaponKind::Rapid},     {1100000, WeaponKind::SpreadRear},
    };
    for (const Case& c : cases) EXPECT_EQ(Tuning::WeaponForScore(c.score), c.weapon) << c.score;
}

TEST_F(Player, SpreadRearFiresTwoBulletsBackwardsBehindTheShip) {
    NewGame();
    world.Score = 200000;
    // A copy of the generator, advanced by hand below; equal states afterwards prove that the
    // volley drew exactly five values.
    Core::Rng expected = world.Rng;
    // Stick centred: the ship stays put and only the five jitters are drawn.
    world.Director.AfterDeath();
    // A zero-length step still fires but moves nothing, so the bullets are found at the very
    // points where they left the ship.
    world.Update(0, Aiming({1, 0}));
    for (int i = 0; i < 5; ++i) expected.NextUInt();
    EXPECT_EQ(world.Rng.State(), expected.State());
    ASSERT_EQ(world.Bullets.size(), 5u);
    int rear = 0;
    for (const auto& b : world.Bullets) {
        if (b.Vel.x > 0) continue;
        ++rear;
        EXPECT_FLOAT_EQ(b.Pos.x, -1.0f);
        EXPECT_FLOAT_EQ(std::fabs(b.Pos.y), 0.35f);
    }
    EXPECT_EQ(rear, 2);
}

TEST_F(Player, BulletAlongXReachesTheWallAfterAbout0_61Seconds) {
    NewGame();
    RunQuiet(1, Aiming({1, 0}));
    ASSERT_EQ(world.Bullets.size(), 2u);
    int stepsInFlight = 1;
    // The aim is released during these steps, so no new volley keeps the list from emptying. The
    // limit of 200 ends the loop should a bullet never leave, and the time check then fails.
    while (!world.Bullets.empty() && stepsInFlight < 200) {
        RunQuiet(1);
        ++stepsInFlight;
    }
    EXPECT_NEAR(stepsInFlight * Step, 0.61f, 2 * Step);
}

TEST_F(Player, LossClearsArenaAndTheShipReturnsAfter2_2Seconds) {
    NewGame();
    world.PlayerPos = {10, 5};
    RunQuiet(3, Aiming({0, 1}));
    world.Spawn(EnemyKind::Weaver, {-20, -20}, 5); // still spawning far away: cleared too
    // The grunt lands 0.3 from the ship, and the joining step inside Place already makes them
    // collide. That step has zero length, so the respawn timer still shows its full 2.2 s.
    Place(EnemyKind::Grunt, {10.3f, 5});
    EXPECT_FALSE(world.PlayerAlive);
    EXPECT_EQ(world.Lives, 2);
    EXPECT_EQ(Count(Sfx::PlayerDie), 1);
    EXPECT_TRUE(world.Bullets.empty());
    EXPECT_EQ(world.EnemyCount(), 0);
    EXPECT_FLOAT_EQ(world.RespawnTimer, 2.2f);

    // The director rests while the ship is down ...
    const float directed = world.Director.Time;
    int down = 0;
    while (!world.PlayerAlive && down < 200) {
        // Run, not RunQuiet: calling AfterDeath here would reset the calm that is checked after
        // the respawn.
        Run(1);
        ++down;
        if (!world.PlayerAlive) {
            EXPECT_EQ(world.Director.Time, directed);
        }
    }
    EXPECT_NEAR(down * Step, 2.2f, 1.01f * Step);
    // ... and runs on the respawn step itself, starting its calm.
    EXPECT_FLOAT_EQ(world.Director.Time, directed + Step);
    EXPECT_FLOAT_EQ(world.Director.Calm(), 2.0f - Step);
    EXPECT_EQ(world.PlayerPos, Vector2(0, 0));
    EXPECT_EQ(world.PlayerVel, Vector2(0, 0));
    EXPECT_FLOAT_EQ(world.PlayerAngle, 1.5707964f);
    EXPECT_EQ(Count(Sfx::Respawn), 1);
    EXPECT_FALSE(world.GameOver);
}

TEST_F(Player, LastLifeEndsTheGameOnceAtTheLossPosition) {
    NewGame();
    world.Lives = 1;
    world.PlayerPos = {-12, 7};
    Place(EnemyKind::Wanderer, {-12, 7.5f});
    ASSERT_FALSE(world.PlayerAlive);
    EXPECT_EQ(world.Lives, 0);

    Run(60 * 2);
    EXPECT_FALSE(world.GameOver) << "2 s after the loss the respawn delay still runs";
    // Going on well past the end shows that the game-over sound is not repeated.
    Run(60 * 5);
    EXPECT_TRUE(world.GameOver);
    EXPECT_EQ(Count(Sfx::GameOver), 1);
    const auto over = std::find_if(sounds.begin(), sounds.end(), [](auto& e) { return e.sfx == Sfx::GameOver; });
    EXPECT_EQ(over->at, Vector2(-12, 7));
    // 2.2 s is 132 steps. Place does not advance the step counter, so the loss is logged under the
    // number of the step before it.
    EXPECT_NEAR(over->step - StepsOf(Sfx::PlayerDie)[0], 132, 1);
    EXPECT_EQ(Count(Sfx::Respawn), 0);
    EXPECT_EQ(world.Director.Time, 0.0f);
}

TEST_F(Player, BombNeedsABombAndAShipInPlay) {
    NewGame();
    world.Bombs = 0;
    RunQuiet(1, Bombing());
    EXPECT_EQ(Count(Sfx::Bomb), 0);

    world.Bombs = 2;
    RunQuiet(1, Bombing());
    EXPECT_EQ(Count(Sfx::Bomb), 1);
    EXPECT_EQ(world.Bombs, 1);

    world.StartGame(true);
    Run(1, Bombing());
    EXPECT_EQ(world.Bombs, 3) << "the demo has no ship to bomb from";
}

} // namespace
} // namespace Orvex::Game::Testing
