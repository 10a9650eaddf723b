// Hits, kills, the multiplier, awards, shields, bullet-proof bodies and bombs.
#include "WorldFixture.h"

#include <algorithm>
#include <cmath>

#include "core/MathX.h"
#include "game/SpringGrid.h"
#include "game/Tuning.h"

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;

// Each test builds a small scene in the fixture's world, with enemies put in by hand and sometimes
// bullets, score or multiplier too, runs a few fixed steps, then reads the world's fields and the
// sounds recorded so far. Spawned enemies wait in a queue, so tests that count on list order call
// Join before the step they measure. Several tests move enemies only after that, so that nothing
// touches before the step under test. References to enemies are read after their death and removal
// from the list, so an enemy must outlive its list entry.
class Combat : public WorldFixture {
protected:
    /// Fires along +x from the centre until `e` dies or `maxSteps` pass; the world stays frozen.
    int ShootAt(const Enemy& e, int maxSteps) {
        // Death is checked before each step, so an enemy that is already dead costs no steps. A
        // result equal to maxSteps does not tell a kill on the last step from a miss; callers must
        // look at e.Dead. Freezing the world is left to the caller.
        int n = 0;
        while (!e.Dead && n < maxSteps) {
            Run(1, Aiming({1, 0}));
            ++n;
        }
        return n;
    }
};

// Kills and Multiplier are set as a matching pair: 60 kills lie between the thresholds at 50 and
// 100, where the multiplier is 3. Kill 61 crosses nothing, so the score is plainly 50 x 3 = 150.
// The loop gives the shot 30 steps, half a second, to arrive.
TEST_F(Combat, ShotGruntScoresFiftyTimesTheMultiplier) {
    NewGame();
    world.Multiplier = 3;
    world.Kills = 60;
    Enemy& g = Place(EnemyKind::Grunt, {12, 0});
    for (int i = 0; i < 30 && !g.Dead; ++i) RunQuiet(1, Aiming({1, 0}));
    EXPECT_TRUE(g.Dead);
    EXPECT_EQ(world.Score, 150);
    EXPECT_EQ(world.Kills, 61);
    EXPECT_EQ(Count(Sfx::EnemyDie), 1);
}

TEST_F(Combat, MultiplierRisesAfterTheKillThatReachesEachThreshold) {
    struct Case {
        int kills;
        int multiplier;
        int64_t gain;
        int newMultiplier;
        int raised;
    };
    // A kill is paid at the old multiplier and raises it afterwards. With 24 kills at x1 the next
    // one pays 50 and then makes it x2; the one after pays 100. The last row shows x10 as the top:
    // at 9000 kills there is neither a rise nor a sound.
    const Case cases[] = {
        {0, 1, 50, 1, 0},    {23, 1, 50, 1, 0},    {24, 1, 50, 2, 1},     {25, 2, 100, 2, 0},
        {49, 2, 100, 3, 1},  {99, 3, 150, 4, 1},   {6399, 9, 450, 10, 1}, {9000, 10, 500, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kills);
        NewGame();
        world.Kills = c.kills;
        world.Multiplier = c.multiplier;
        Enemy& g = world.Spawn(EnemyKind::Grunt, {30, 30}, 0);
        world.KillEnemy(g, true);
        EXPECT_EQ(world.Score, c.gain);
        EXPECT_EQ(world.Multiplier, c.newMultiplier);
        EXPECT_EQ(Count(Sfx::Multiplier), c.raised);
    }
    // The function takes the count after the kill, so 24 still gives 1 and 25 gives 2. That agrees
    // with the rows above, whose kills column holds the count before it.
    EXPECT_EQ(Tuning::MultiplierForKills(24), 1);
    EXPECT_EQ(Tuning::MultiplierForKills(25), 2);
    EXPECT_EQ(Tuning::MultiplierForKills(6400), 10);
}

TEST_F(Combat, ScoreAwardsOneLifeAndBombPerThresholdUpToNine) {
    struct Case {
        int64_t score;
        int lives, bombs;
        int points;
        int expectLives, expectBombs;
        int64_t nextLife, nextBomb;
        int lifeEvents, bombEvents;
    };
    // Reaching a threshold exactly is enough: 99999 + 1 gives the bomb due at 100000. One large
    // gain pays for every threshold it passes: 300000 from zero passes 75000, 150000, 225000 and
    // 300000 for four lives, and 100000, 200000 and 300000 for three bombs.
    const Case cases[] = {
        {74990, 3, 3, 50, 4, 3, 150000, 100000, 1, 0},   // the edge case: 75040
        {0, 3, 3, 300000, 7, 6, 375000, 400000, 4, 3},   // four lives, three bombs at once
        {0, 8, 8, 300000, 9, 9, 375000, 400000, 4, 3},   // capped, events still raised
        {0, 9, 9, 75000, 9, 9, 150000, 100000, 1, 0},
        {99999, 3, 3, 1, 3, 4, 150000, 200000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score + c.points);
        NewGame();
        world.Score = c.score;
        // Setting Score directly does not move the next award along. Without this line the row
        // that starts at 99999 would still owe the life due at 75000, and its single point would
        // pay out a life as well as the bomb.
        if (c.score >= 75000) world.NextLifeAt = 150000;
        world.Lives = c.lives;
        world.Bombs = c.bombs;
        world.AddScore(c.points);
        EXPECT_EQ(world.Lives, c.expectLives);
        EXPECT_EQ(world.Bombs, c.expectBombs);
        EXPECT_EQ(world.NextLifeAt, c.nextLife);
        EXPECT_EQ(world.NextBombAt, c.nextBomb);
        EXPECT_EQ(Count(Sfx::ExtraLife), c.lifeEvents);
        EXPECT_EQ(Count(Sfx::ExtraBomb), c.bombEvents);
    }
}

// The same grunt kill, scored the same way, pays 50 in a real game at x1, so the zero here comes
// from the demo flag alone.
TEST_F(Combat, DemoKillsScoreNothing) {
    world.StartGame(true);
    Enemy& g = world.Spawn(EnemyKind::Grunt, {30, 30}, 0);
    world.KillEnemy(g, true);
    EXPECT_EQ(world.Score, 0);
}

TEST_F(Combat, RepulsarShieldTurnsBulletsFromTheFrontAndDiesFromBehind) {
    for (bool fromBehind : {false, true}) {
        SCOPED_TRACE(fromBehind);
        NewGame();
        world.Freeze = true;
        Enemy& r = Place(EnemyKind::Repulsar, {12, 0});
        r.Angle = fromBehind ? 0.0f : Core::MathX::Pi; // facing away from / towards the ship
        int frames = 0;
        // The loop must stop on the very step of the deflection. One more step would carry the
        // bullet on, and the exact comparison of its position with that of the sound would find
        // nothing.
        while (Count(Sfx::Deflect) == 0 && !r.Dead && frames < 30) {
            Run(1, Aiming({1, 0}));
            ++frames;
        }
        if (fromBehind) {
            EXPECT_TRUE(r.Dead);
            EXPECT_EQ(world.Score, 150);
            continue;
        }
        EXPECT_FALSE(r.Dead);
        ASSERT_GE(Count(Sfx::Deflect), 1);
        // The deflected bullet is turned back and sits 0.05 outside the hit circle.
        const Vector2 at = std::find_if(sounds.begin(), sounds.end(), [](auto& e) { return e.sfx == Sfx::Deflect; })->at;
        // The bullet is put back at the enemy's radius 1.2 plus its own 0.35 plus the gap, 1.6
        // from the centre. Left inside the circle, it would still be in contact on the next step.
        EXPECT_NEAR(Vector2::Distance(at, r.Pos), 1.2f + 0.35f + 0.05f, 1e-4f);
        bool turned = false;
        for (const auto& b : world.Bullets)
            if (b.Pos == at) turned = b.Vel.x < 0;
        EXPECT_TRUE(turned);
        EXPECT_EQ(world.Score, 0);
    }
}

TEST_F(Combat, SnakeBodyEatsBulletsAndItsTailKillsTheShip) {
    NewGame();
    world.Freeze = true;
    Enemy& s = Place(EnemyKind::Snake, {10, 0});
    for (int i = 0; i < Enemy::TailLength; ++i) (*s.Tail)[static_cast<size_t>(i)] = {10, 0.75f * (i + 1)};
    // Aim at the body, well clear of the head.
    const Vector2 aim = Vector2(10, 9).Normalized();
    // The line of fire crosses x = 10 at y = 9, where tail point 11 lies (0.75 x 12). Three steps
    // of fire are followed by 20 without, so that the last shots can cover the 13.5 units or so to
    // the body before the bullets are counted.
    Run(3, Aiming(aim));
    Run(20);
    EXPECT_FALSE(s.Dead);
    EXPECT_EQ(world.Score, 0);
    EXPECT_TRUE(world.Bullets.empty()) << "every bullet stopped in the body";

    struct Case {
        float distance;
        bool dies;
    };
    // These two rows bracket the contact distance between ship and tail: it lies somewhere from
    // 1.0 up to 1.1. A change to either size that moves it out of that gap fails one of the rows.
    for (Case c : {Case{1.0f, true}, Case{1.1f, false}}) {
        SCOPED_TRACE(c.distance);
        NewGame();
        Enemy& t = Place(EnemyKind::Snake, {10, 0});
        for (int i = 0; i < Enemy::TailLength; ++i) (*t.Tail)[static_cast<size_t>(i)] = {10, 0.75f * (i + 1)};
        // Tail point 15 is at y = 0.75 x 16 = 12, level with the ship, so the sideways offset is
        // the whole distance to the nearest part of the body.
        world.PlayerPos = {10 + c.distance, 12};
        RunQuiet(1);
        EXPECT_EQ(world.PlayerAlive, !c.dies);
    }
}

TEST_F(Combat, FirstEnemyInListOrderTakesTheBulletBodyOrHead) {
    // A snake's body lies over a grunt; whichever stands first in the list takes the bullet.
    for (bool snakeFirst : {true, false}) {
        SCOPED_TRACE(snakeFirst);
        NewGame();
        world.Freeze = true;
        // These twelve stand far from the bullet and only move the pair on to indexes 12 and 13,
        // so that the order is tested away from the head of the list.
        for (int i = 0; i < 12; ++i) world.Spawn(EnemyKind::Wanderer, {-40.0f + 3 * i, -30}, 0);
        Enemy* snake = nullptr;
        Enemy* grunt = nullptr;
        if (snakeFirst) snake = &world.Spawn(EnemyKind::Snake, {20, 0}, 0);
        grunt = &world.Spawn(EnemyKind::Grunt, {20, 6}, 0);
        if (!snakeFirst) snake = &world.Spawn(EnemyKind::Snake, {20, 0}, 0);
        Join();
        for (int i = 0; i < Enemy::TailLength; ++i) (*snake->Tail)[static_cast<size_t>(i)] = {20, 0.75f * (i + 1)};
        // At 60 units a second the bullet rises by 1 in the step, to y = 5.9. There it is 0.1 from
        // both the grunt's centre and the tail point at y = 6, so distance cannot settle who takes
        // it and only the list order can.
        world.Bullets.push_back({{20, 4.9f}, {0, 60}, 2});
        Run(1);
        EXPECT_TRUE(world.Bullets.empty());
        EXPECT_EQ(grunt->Dead, !snakeFirst);
        EXPECT_FALSE(snake->Dead);
    }
}

TEST_F(Combat, EnemyOnTheShipKillsItUnlessShotOnTheSameStep) {
    struct Case {
        int before;  // enemies ahead of it in the list
        bool shot;
    };
    // Bullets have to be settled before contact with the ship: a grunt shot on this step is dead
    // by the time its touch would count. The rows repeat this with the grunt at indexes 0, 12 and
    // 17, and a further wanderer always follows it.
    for (Case c : {Case{12, false}, Case{12, true}, Case{17, false}, Case{17, true}, Case{0, false}}) {
        SCOPED_TRACE(testing::Message() << c.before << (c.shot ? " shot" : ""));
        NewGame();
        for (int i = 0; i < c.before; ++i) world.Spawn(EnemyKind::Wanderer, {-40.0f + 3 * i, -30}, 0);
        Enemy& g = world.Spawn(EnemyKind::Grunt, {20, 0}, 0);
        world.Spawn(EnemyKind::Wanderer, {40, 30}, 0);
        Join();
        // The grunt joins at a distance and is moved onto the ship only now, so the contact falls
        // in the one step that is measured and not while the list is being filled.
        g.Pos = {0.5f, 0};
        if (c.shot) world.Bullets.push_back({{0.5f, 0.1f}, {0, 1}, 2});
        RunQuiet(1);
        EXPECT_EQ(world.Score > 0, c.shot) << "the grunt was shot";
        EXPECT_EQ(world.PlayerAlive, c.shot);
    }
}

TEST_F(Combat, SpawningEnemiesCannotBeHitNorHurt) {
    NewGame();
    // The last argument is the spawn-in time in seconds. With 10 s of it and only 30 steps run,
    // both enemies are still spawning at the end, though one lies 0.3 from the ship and the other
    // straight in the line of fire.
    Enemy& g = world.Spawn(EnemyKind::Grunt, {0.3f, 0}, 10);
    Enemy& w = world.Spawn(EnemyKind::Wanderer, {6, 0}, 10);
    RunQuiet(30, Aiming({1, 0}));
    EXPECT_TRUE(world.PlayerAlive);
    EXPECT_FALSE(g.Dead);
    EXPECT_FALSE(w.Dead);
    EXPECT_EQ(Count(Sfx::EnemyDie), 0);
}

TEST_F(Combat, SquareBreaksIntoThreeMiniSquaresFlyingOutward) {
    NewGame();
    Enemy& sq = Place(EnemyKind::Square, {20, 10});
    sq.Angle = 0.5f;
    world.KillEnemy(sq, true);
    EXPECT_EQ(world.CountOf(EnemyKind::MiniSquare), 3);
    EXPECT_EQ(world.Score, 100);
    // CountOf already sees the pieces while they are queued, but the loop below reads Enemies,
    // which they enter only with a step.
    RunQuiet(1);
    // One piece at each of the three angles from the square's orientation (list order is not kept).
    bool found[3] = {false, false, false};
    for (const Enemy* e : world.Enemies) {
        if (e->Kind != EnemyKind::MiniSquare) continue;
        EXPECT_GT(e->SpawnLeft, 0.0f) << "0.25 s of spawn-in";
        for (int i = 0; i < 3; ++i) {
            const Vector2 dir = Core::MathX::FromAngle(0.5f + 2.094f * static_cast<float>(i));
            // At speed 12 a moving piece would be 0.2 further out after the step, far beyond this
            // tolerance. The check therefore also proves that pieces keep their place while they
            // spawn in, although their velocity is already set.
            if (Vector2::Distance(e->Pos, Vector2(20, 10) + dir * 1.2f) > 1e-4f) continue;
            found[i] = true;
            EXPECT_NEAR(Vector2::Dot(e->Vel, dir), 12.0f, 1e-3f);
        }
    }
    EXPECT_TRUE(found[0] && found[1] && found[2]);
}

TEST_F(Combat, FreshBlackHoleTakesEighteenHits) {
    NewGame();
    world.Freeze = true;
    Enemy& h = Place(EnemyKind::BlackHole, {14, 0});
    ShootAt(h, 600);
    // ShootAt's result is dropped, so this is what tells a destroyed hole from one that outlasted
    // the 600 steps. The death is announced by BigExplode in place of EnemyDie, so a count of
    // EnemyDie misses holes.
    ASSERT_TRUE(h.Dead);
    EXPECT_EQ(Count(Sfx::BlackHoleActivate), 1);
    EXPECT_EQ(Count(Sfx::BlackHoleHit), 17);
    EXPECT_EQ(Count(Sfx::BigExplode), 1);
    EXPECT_EQ(Count(Sfx::EnemyDie), 0);
    EXPECT_EQ(world.Score, 150);

    // One that swallowed five scores 150 + 5 x 50, here at x2.
    NewGame();
    world.Multiplier = 2;
    Enemy& fat = world.Spawn(EnemyKind::BlackHole, {14, 0}, 0);
    fat.Absorbed = 5;
    world.KillEnemy(fat, true);
    // The multiplier covers the swallowed enemies too: (150 + 250) x 2 = 800, where doubling the
    // hole alone would give 550.
    EXPECT_EQ(world.Score, 800);
}

TEST_F(Combat, TwoBulletsOnOneEnemyInOneStepKillItOnce) {
    NewGame();
    world.Freeze = true;
    Enemy& g = Place(EnemyKind::Grunt, {10, 0});
    // Both bullets move 72 / 60 = 1.2 to x = 10.2 and end equally far from the grunt, about 0.28.
    // Only the order of the bullet pass decides: it runs from the highest index down, so bullet 1
    // is spent and bullet 0 finds the grunt already dead.
    world.Bullets.push_back({{9.0f, 0.2f}, {72, 0}, 2});
    world.Bullets.push_back({{9.0f, -0.2f}, {72, 0}, 2});
    Run(1);
    EXPECT_TRUE(g.Dead);
    EXPECT_EQ(world.Kills, 1);
    ASSERT_EQ(world.Bullets.size(), 1u);
    EXPECT_FLOAT_EQ(world.Bullets[0].Pos.y, 0.2f) << "the higher index took the hit";
}

TEST_F(Combat, BulletsMeetEnemiesWhereTheSeparationLeftThem) {
    // Two grunts overlap as the step begins: pushed apart, the first moves into the reach of a
    // bullet that its old place is out of. Alone, and in a crowd that brings in the hit cells.
    for (int crowd : {0, 200}) {
        SCOPED_TRACE(crowd);
        NewGame();
        world.Freeze = true;
        for (int i = 0; i < crowd; ++i) world.Spawn(EnemyKind::Grunt, {-40.0f + 4 * (i % 20), -30.0f + 6 * (i / 20)}, 0);
        Enemy& a = world.Spawn(EnemyKind::Grunt, {0, 30}, 0);
        Enemy& b = world.Spawn(EnemyKind::Grunt, {20, 30}, 0);
        Join();
        // The overlap is made after Join, so that the measured step is the first to push the two
        // apart.
        a.Pos = {10, 30};
        b.Pos = {10.4f, 30};
        float x[] = {a.Pos.x, b.Pos.x}, y[] = {a.Pos.y, b.Pos.y};
        const float r[] = {a.Radius, b.Radius};
        // The push is worked out beforehand on copies, so the bullet can be placed 0.05 inside the
        // reach of where the first grunt will be. The assertion on the distance then needs a push
        // of more than 0.15. The world must arrive at exactly these values, in the crowd too.
        Separator::SeparateEveryPair(x, y, r, 2);
        const float reach = a.Radius + 0.35f;
        const Vector2 shot{x[0] - reach + 0.05f, 30};
        ASSERT_GT(Vector2::Distance(shot, a.Pos), reach + 0.1f) << "out of reach before the push";
        world.Bullets.push_back({shot, {0, 0}, 2});
        Run(1);
        EXPECT_TRUE(world.Bullets.empty());
        EXPECT_TRUE(a.Dead);
        EXPECT_FALSE(b.Dead);
        EXPECT_EQ(a.Pos.x, x[0]);
        EXPECT_EQ(b.Pos.x, x[1]);
        EXPECT_EQ(std::count(world.Enemies.begin(), world.Enemies.end(), &a), 0) << "removed on the step it died";
        EXPECT_EQ(world.Enemies.size(), static_cast<size_t>(crowd) + 1);
    }
}

TEST_F(Combat, BulletsThatMissKeepTheirOrderInACrowd) {
    // Enough grunts spread out for the cells to be used; every third bullet sits on one, two are
    // spent at the walls and one runs out of life; the rest go on in the order they were fired.
    NewGame();
    world.Freeze = true;
    const auto gruntAt = [](int i) { return Vector2{-40.0f + 4 * (i % 20), -30.0f + 6 * (i / 20)}; };
    for (int i = 0; i < 200; ++i) world.Spawn(EnemyKind::Grunt, gruntAt(i), 0);
    Join();
    std::vector<float> expected;
    for (int i = 0; i < 60; ++i) {
        const float life = 2 + 0.01f * i; // tells the bullets apart
        const bool onGrunt = i % 3 == 0;
        Vector2 at = gruntAt(i) + (onGrunt ? Vector2{0, 0} : Vector2{2, 3}); // or between four
        Vector2 vel{0.01f, 0};
        if (i == 10 || i == 44) at = {44.99f, 0}, vel = {60, 0};
        world.Bullets.push_back({at, vel, i == 31 ? Step / 2 : life});
        // Twenty bullets sit on grunts and indexes 10, 31 and 44 end in other ways, so 60 - 20 - 3
        // = 37 should remain. Their lifetimes are stored in firing order and serve as their names.
        if (!onGrunt && i != 10 && i != 44 && i != 31) expected.push_back(life);
    }
    Run(1);
    std::vector<float> left;
    // One step takes Step off each life; adding it back gives the value the bullet was fired with.
    for (const World::Bullet& b : world.Bullets) left.push_back(b.Life + Step);
    ASSERT_EQ(left.size(), expected.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_FLOAT_EQ(left[i], expected[i]) << "bullet " << i;
    EXPECT_EQ(world.Kills, 20);
}

TEST_F(Combat, InACrowdTheWidestReachSizesTheCellsWhereverItStandsInTheList) {
    // A swollen hole among narrow grunts, at every place in a group of four and in the last few
    // past the groups; a bullet two narrow cells from it is still inside its reach.
    for (int before : {200, 201, 202, 203}) {
        for (int after : {0, 3}) {
            SCOPED_TRACE(testing::Message() << before << " grunts before the hole, " << after << " after");
            NewGame();
            world.Freeze = true;
            // Nineteen columns end at x = 32, which leaves the hole at x = 38 on its own, so no
            // grunt can take the bullet in its place.
            const auto gruntAt = [](int i) { return Vector2{-40.0f + 4 * (i % 19), -32.0f + 6 * (i / 19)}; };
            for (int i = 0; i < before; ++i) world.Spawn(EnemyKind::Grunt, gruntAt(i), 0);
            Enemy& hole = world.Spawn(EnemyKind::BlackHole, {38, 28}, 0);
            for (int i = 0; i < after; ++i) world.Spawn(EnemyKind::Grunt, gruntAt(before + i), 0);
            Join();
            hole.Radius = 3;
            // The reach is 3 + 0.35 = 3.35 and the bullet is 3.2 away. Cells sized for a grunt
            // would be too small for the search to find the hole from there. The hit shows as Hp
            // going from 18 to 17.
            world.Bullets.push_back({{38, 28 - 3.2f}, {0.01f, 0}, 2});
            Run(1);
            EXPECT_TRUE(world.Bullets.empty());
            EXPECT_EQ(hole.Hp, 17);
        }
    }
}

TEST(CombatGrid, ExplosionsOfOneStepPushTheGridInTheOrderOfTheKills) {
    // More kills in one bullet pass than the explosions held back at once, close enough to
    // overlap: the grid must come out as if each had pushed it at its kill.
    SpringGrid grid(World::Arena.Min(), World::Arena.Max(), 1.5f), plain(World::Arena.Min(), World::Arena.Max(), 1.5f);
    World world(7, &grid, nullptr);
    std::vector<Vector2> kills;
    // The sound's position doubles as the centre of the explosion, and the order of the sounds is
    // the order of the kills. Both are replayed on the plain grid below.
    world.OnSound = [&](Sfx s, Vector2 at) {
        if (s == Sfx::EnemyDie) kills.push_back(at);
    };
    world.StartGame(false);
    world.Freeze = true;
    const auto gruntAt = [](int i) { return Vector2{-42.0f + 4.4f * (i % 20), -31.0f + 3.1f * (i / 20)}; };
    constexpr int Crowd = 400;
    for (int i = 0; i < Crowd; ++i) world.Spawn(EnemyKind::Grunt, gruntAt(i), 0);
    // This brings the grunts into play without any time passing. The plain grid gets no such call,
    // so a step of zero length must leave the grid at rest.
    world.Update(0, {});
    // Still bullets push the grid by nothing on their way.
    for (int i = 0; i < Crowd; ++i) world.Bullets.push_back({gruntAt((i * 7) % Crowd), {0, 0}, 1});
    world.Update(Testing::Step, {});
    ASSERT_EQ(kills.size(), static_cast<size_t>(Crowd));
    for (Vector2 at : kills) plain.ExplosiveForce(4, at, 7, 0);
    plain.Update(Testing::Step);
    for (int i = 0; i < grid.PointCount(); ++i) {
        ASSERT_EQ(grid.Position(i), plain.Position(i)) << "point " << i;
        ASSERT_EQ(grid.Velocity(i), plain.Velocity(i)) << "point " << i;
    }
}

TEST_F(Combat, BombClearsPlayAndQueueWithoutScore) {
    NewGame();
    // The scene holds enemies in three states: 15 in play, 5 still spawning in and 3 queued
    // pieces. The bomb must remove them all.
    for (int i = 0; i < 15; ++i) world.Spawn(EnemyKind::Grunt, {-30.0f + 4 * i, 25}, 0);
    for (int i = 0; i < 5; ++i) world.Spawn(EnemyKind::Weaver, {-30.0f + 4 * i, -25}, 10);
    Join();
    Enemy& sq = Place(EnemyKind::Square, {30, -20});
    world.KillEnemy(sq, false); // its pieces wait in the queue
    ASSERT_EQ(world.CountOf(EnemyKind::MiniSquare), 3);
    // Read after the square's death, so that only what the bomb does can change it.
    const int kills = world.Kills;

    RunQuiet(1, Bombing());
    EXPECT_EQ(Count(Sfx::Bomb), 1);
    EXPECT_EQ(world.Bombs, 2);
    EXPECT_FLOAT_EQ(world.BombFlash, 1.1f);
    EXPECT_EQ(world.BombOrigin, world.PlayerPos);
    EXPECT_EQ(world.EnemyCount(), 0);
    EXPECT_EQ(world.Score, 0);
    EXPECT_EQ(world.Kills, kills);
    EXPECT_EQ(Count(Sfx::EnemyDie), 1) << "only the square killed by hand";
}

} // namespace
} // namespace Orvex::Game::Testing
