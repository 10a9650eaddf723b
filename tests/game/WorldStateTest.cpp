// World lifecycle, the enemy pool and spawn queue, and the frame-step bookkeeping.
#include "WorldFixture.h"

#include <cmath>
#include <set>
#include <vector>

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;

// Follows enemies round their whole circuit: Spawn takes an object from the pool and queues it,
// the next Update joins it to Enemies, a later one swaps out the dead, and their objects go back
// to the pool for the next Spawn. StartGame empties both list and queue. Hence the tests call Join
// after spawning or marking an enemy dead, before they look at the list. Comparing addresses works
// because objects are reused rather than freed.
class WorldState : public WorldFixture {};

TEST_F(WorldState, DemoHasNoShipAndNeverRespawnsOrEnds) {
    world.StartGame(true);
    EXPECT_FALSE(world.PlayerAlive);
    EXPECT_EQ(world.Lives, 3);
    EXPECT_EQ(world.Bombs, 3);
    // Thirty seconds is far more than the 2.2 s respawn delay, so a demo that wrongly waited for a
    // ship would show it here.
    Run(60 * 30);
    EXPECT_FALSE(world.PlayerAlive);
    EXPECT_FALSE(world.GameOver);
    EXPECT_EQ(world.Score, 0);
    EXPECT_EQ(Count(Sfx::GameStart), 0);
    EXPECT_EQ(Count(Sfx::Respawn), 0);
    EXPECT_GT(world.EnemyCount(), 0) << "the demo fills its arena";
}

TEST_F(WorldState, StartGameResetsShipAndReturnsEnemiesToPool) {
    world.StartGame(true);
    Run(60 * 10);
    // Fatal on failure, because the code below indexes the second to last entry of this list.
    ASSERT_GT(world.Enemies.size(), 5u);
    // Copies the pointers, since StartGame empties the world's own list.
    std::vector<Enemy*> previous = world.Enemies;

    world.StartGame(false);
    EXPECT_EQ(Count(Sfx::GameStart), 1);
    EXPECT_EQ(sounds.back().at, Vector2(0, 0));
    EXPECT_TRUE(world.PlayerAlive);
    EXPECT_EQ(world.PlayerPos, Vector2(0, 0));
    EXPECT_FLOAT_EQ(world.PlayerAngle, 1.5707964f);
    EXPECT_TRUE(world.Enemies.empty());
    EXPECT_EQ(world.EnemyCount(), 0);

    // The pool hands the objects back last in first out: the last enemy of the old list comes first.
    Enemy& a = world.Spawn(EnemyKind::Grunt, {0, 20}, 1);
    EXPECT_EQ(&a, previous.back());
    Enemy& b = world.Spawn(EnemyKind::Grunt, {0, 20}, 1);
    EXPECT_EQ(&b, previous[previous.size() - 2]);
}

TEST_F(WorldState, NewGameDropsPiecesStillQueuedFromTheOldOne) {
    NewGame();
    Enemy& sq = Place(EnemyKind::Square, {20, 10});
    // The three pieces go into the spawn queue, not into Enemies. CountOf sees them there at once.
    world.KillEnemy(sq, true); // as a bullet does on the last step before the player quits
    ASSERT_EQ(world.CountOf(EnemyKind::MiniSquare), 3);
    world.StartGame(true);
    EXPECT_EQ(world.EnemyCount(), 0);
    // Queued enemies join on a step, so pieces left over from the old game would turn up now.
    world.Update(Step, {});
    EXPECT_EQ(world.CountOf(EnemyKind::MiniSquare), 0);
}

TEST_F(WorldState, SpawnClampsSetsFieldsAndDrawsTwoOrThreeValues) {
    NewGame();
    struct Case {
        EnemyKind kind;
        int draws;
        float speed;
    };
    // The kinds that start out moving, at speed 4, take a third random value; those that start at
    // rest take two.
    const Case cases[] = {
        {EnemyKind::Grunt, 2, 0},      {EnemyKind::Wanderer, 3, 4},  {EnemyKind::MiniSquare, 3, 4},
        {EnemyKind::Mayfly, 3, 4},     {EnemyKind::BlackHole, 2, 0}, {EnemyKind::Snake, 2, 0},
        {EnemyKind::Repulsar, 2, 0},   {EnemyKind::Proto, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The copy is advanced by the expected number of draws. One draw more or less in Spawn
        // would leave the states different and shift every random value after it.
        Core::Rng expected = world.Rng;
        for (int i = 0; i < c.draws; ++i) expected.NextUInt();
        Enemy& e = world.Spawn(c.kind, {5, 5}, 0.9f);
        EXPECT_EQ(world.Rng.State(), expected.State());
        EXPECT_NEAR(e.Vel.Magnitude(), c.speed, 1e-5f);
        EXPECT_GE(e.Phase, 0.0f);
        EXPECT_LT(e.Phase, 100.0f);
        EXPECT_EQ(e.Hp, c.kind == EnemyKind::BlackHole ? 18 : 1);
        EXPECT_FLOAT_EQ(e.SpawnLeft, 0.9f);
        EXPECT_FALSE(e.Dead);
    }

    // Clamping uses the hole's own radius of 1.7 as margin: 45 - 1.7 = 43.3 across and 34 - 1.7 =
    // 32.3 up.
    Enemy& hole = world.Spawn(EnemyKind::BlackHole, {100, 100}, 0.9f);
    EXPECT_FLOAT_EQ(hole.Pos.x, 43.3f);
    EXPECT_FLOAT_EQ(hole.Pos.y, 32.3f);
    EXPECT_FLOAT_EQ(hole.Radius, 1.7f);
}

TEST_F(WorldState, EnemiesBeyondOneSlabEachKeepTheirOwnObjectAndSnakeBody) {
    // Well past the objects of one slab, every other one a snake: no object or body is shared.
    NewGame();
    // Frozen enemies hold their place, so after joining each tail must still lie on its snake's
    // position.
    world.Freeze = true;
    std::vector<Enemy*> made;
    for (int i = 0; i < 700; ++i) {
        const EnemyKind kind = i % 2 ? EnemyKind::Snake : EnemyKind::Grunt;
        made.push_back(&world.Spawn(kind, {-40.0f + 0.1f * static_cast<float>(i), 20}, 0.9f));
    }
    Join();
    // Untyped pointers let enemies and snake bodies share one set; an insert that reports false
    // means that an address was handed out twice.
    std::set<const void*> seen;
    for (const Enemy* e : made) {
        EXPECT_TRUE(seen.insert(e).second);
        if (e->Kind != EnemyKind::Snake) continue;
        ASSERT_NE(e->Tail, nullptr);
        EXPECT_TRUE(seen.insert(e->Tail).second);
        for (Vector2 p : *e->Tail) EXPECT_EQ(p, e->Pos);
    }
}

TEST_F(WorldState, SnakeTailStartsOnTheClampedSpawnPointAlsoWhenRecycled) {
    NewGame();
    Enemy& s = world.Spawn(EnemyKind::Snake, {-100, 0}, 0.9f);
    ASSERT_NE(s.Tail, nullptr);
    for (Vector2 p : *s.Tail) EXPECT_EQ(p, Vector2(-45 + 0.85f, 0));

    // Scribble on the tail, recycle the object through a new game, and spawn a snake again.
    (*s.Tail)[7] = {3, 3};
    Join();
    world.StartGame(false);
    Enemy& t = world.Spawn(EnemyKind::Snake, {10, -4}, 0.9f);
    // Without the same object coming back, the tail check below would say nothing about leftovers
    // from its earlier life.
    ASSERT_EQ(&t, &s);
    for (Vector2 p : *t.Tail) EXPECT_EQ(p, Vector2(10, -4));
}

TEST_F(WorldState, QueuedEnemiesAreCountedAtOnceButJoinOnlyAtTheNextStep) {
    NewGame();
    world.Spawn(EnemyKind::Grunt, {20, 20}, 5);
    world.Spawn(EnemyKind::Grunt, {-20, 20}, 5);
    EXPECT_EQ(world.CountOf(EnemyKind::Grunt), 2);
    EXPECT_EQ(world.EnemyCount(), 2);
    EXPECT_TRUE(world.Enemies.empty());
    Join();
    EXPECT_EQ(world.Enemies.size(), 2u);

    // CountOf skips the dead in play but counts every queued enemy.
    world.Enemies[0]->Dead = true;
    world.Spawn(EnemyKind::Grunt, {20, -20}, 5);
    EXPECT_EQ(world.CountOf(EnemyKind::Grunt), 2);
    // EnemyCount still includes the dead one until a step removes it: two in the list and one
    // queued make 3, while CountOf leaves the dead one out and gives 2.
    EXPECT_EQ(world.EnemyCount(), 3);
    EXPECT_EQ(world.CountOf(EnemyKind::Weaver), 0);
}

TEST_F(WorldState, CountEachAgreesWithCountOfForEveryKind) {
    NewGame();
    // Kind k gets 1 + k % 3 enemies, so neighbouring kinds differ in number and a count stored
    // under the wrong kind is noticed.
    for (int k = 0; k < EnemyKindCount; ++k)
        for (int i = 0; i <= k % 3; ++i) world.Spawn(static_cast<EnemyKind>(k), {-40.0f + 4 * k, -20.0f + 5 * i}, 5);
    Join();
    world.Enemies[0]->Dead = true;
    // The list begins with one enemy of kind 0, two of kind 1 and three of kind 2, so index 4 is
    // of kind 2, which drops from 3 to 2.
    world.Enemies[4]->Dead = true;
    world.Spawn(EnemyKind::Mayfly, {0, 30}, 5);
    world.Spawn(EnemyKind::Grunt, {5, 30}, 5);
    const auto each = world.CountEach();
    for (int k = 0; k < EnemyKindCount; ++k)
        EXPECT_EQ(each[static_cast<size_t>(k)], world.CountOf(static_cast<EnemyKind>(k))) << k;
    // Fixed numbers as well, since the two counts could agree and both be wrong.
    EXPECT_EQ(each[static_cast<size_t>(EnemyKind::Wanderer)], 0);
    EXPECT_EQ(each[static_cast<size_t>(EnemyKind::Weaver)], 2);
    EXPECT_EQ(each[static_cast<size_t>(EnemyKind::Grunt)], 3);
    EXPECT_EQ(each[static_cast<size_t>(EnemyKind::Mayfly)], 4);
}

TEST_F(WorldState, RemoveDeadSwapsOutAndPoolReusesTheFirstOfTheList) {
    NewGame();
    for (int i = 0; i < 5; ++i) world.Spawn(EnemyKind::Grunt, {-30.0f + 12 * i, 25}, 5);
    Join();
    std::vector<Enemy*> before = world.Enemies;

    // Kill the middle one: the last enemy moves into its slot.
    before[1]->Dead = true;
    // The dead are taken out during a step, not when the flag is set.
    Join();
    ASSERT_EQ(world.Enemies.size(), 4u);
    EXPECT_EQ(world.Enemies[1], before[4]);
    EXPECT_EQ(world.Enemies[3], before[3]);

    for (Enemy* e : world.Enemies) e->Dead = true;
    Join();
    EXPECT_TRUE(world.Enemies.empty());
    // Walked from the end, the enemy at index 0 is pushed last, so it comes back first.
    EXPECT_EQ(&world.Spawn(EnemyKind::Wanderer, {0, 20}, 1), before[0]);
}

TEST_F(WorldState, ClampToArenaPerAxis) {
    struct Case {
        Vector2 in;
        float margin;
        Vector2 out;
    };
    // The arena reaches 45 to each side and 34 up and down, less the margin: -50 with margin 1
    // becomes -44. An axis already inside keeps its value, as the 10 does beside -40.
    const Case cases[] = {
        {{0, 0}, 1, {0, 0}},          {{-50, 0}, 1, {-44, 0}},     {{50, 40}, 0.9f, {44.1f, 33.1f}},
        {{10, -40}, 3, {10, -31}},    {{44.5f, 33.5f}, 0, {44.5f, 33.5f}},
    };
    for (const Case& c : cases) {
        Vector2 p = World::ClampToArena(c.in, c.margin);
        EXPECT_FLOAT_EQ(p.x, c.out.x);
        EXPECT_FLOAT_EQ(p.y, c.out.y);
    }
}

TEST_F(WorldState, BombFlashRunsDownToZeroAndStops) {
    NewGame();
    world.BombFlash = 1.1f;
    RunQuiet(33);
    EXPECT_GT(world.BombFlash, 0.0f);
    // 1.1 s lasts 66 steps and this makes 67 in all. The exact comparison with zero shows that the
    // last step does not carry the flash below it.
    RunQuiet(34);
    EXPECT_EQ(world.BombFlash, 0.0f);
    RunQuiet(10);
    EXPECT_EQ(world.BombFlash, 0.0f);
}

TEST_F(WorldState, FreezeStopsEnemiesAndProtectsShipButBulletsStillKill) {
    NewGame();
    world.Freeze = true;
    Enemy& g = world.Spawn(EnemyKind::Grunt, {0.5f, 0}, 3); // on top of the ship
    // Both references stay readable even if a bullet kills the enemy, because its object returns
    // to the pool and nothing spawns here to reuse it.
    Enemy& w = world.Spawn(EnemyKind::Wanderer, {15, 0}, 3);
    world.Update(Step, {});
    world.Update(Step, {});
    EXPECT_EQ(g.SpawnLeft, 0.0f) << "spawn-in cut short";
    const Vector2 gPos = g.Pos;
    const float age = w.Age;
    Run(60, Aiming({1, 0}));
    EXPECT_TRUE(world.PlayerAlive);
    EXPECT_EQ(g.Pos, gPos);
    // Freezing holds positions but lets age run on.
    EXPECT_GT(w.Age, age);
    // Play time also runs while frozen: the two single steps and the 60 of Run make 62.
    EXPECT_NEAR(world.PlayTime, 62 * Step, 1e-4f);
    EXPECT_GE(Count(Sfx::EnemyDie), 1) << "the wanderer in the line of fire was shot";
    EXPECT_EQ(world.Director.Time, 0.0f) << "the director rests";
}

} // namespace
} // namespace Orvex::Game::Testing
