// Spawn pacing: kinds by time, caps, safe points, events, calm and the demo schedule.
#include "WorldFixture.h"

#include <map>

#include "game/EnemyKinds.h"

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;

// The tests steer the director by setting its clock and the world's random state, then call one of
// its functions or run steps and look at what was spawned. NewGame comes first, and the seed is
// set last before the call under test, because every draw in between would shift the choices that
// follow. Spawns are queued, so they are joined to the list before they are counted. Timers are
// compared before and after a run, and steps are turned into seconds with Step.
class DirectorPacing : public WorldFixture {
protected:
    /// A seed whose first NextUInt() mod `m` is `r`, to choose what the next draw decides.
    static uint32_t SeedFor(uint32_t m, uint32_t r) {
        // The search has no upper limit, so r must be below m or it never ends. The seed is good
        // only for the very first draw of a fresh generator.
        for (uint32_t s = 1;; ++s)
            if (Core::Rng(s).NextUInt() % m == r) return s;
    }
    // The count covers the whole list, so enemies the test put there itself are included. Looking
    // up a missing kind with [] adds it with 0, so a caller that needs the number of kinds must
    // read size() first.
    std::map<EnemyKind, int> QueuedKinds() {
        Join();
        std::map<EnemyKind, int> n;
        for (const Enemy* e : world.Enemies) ++n[e->Kind];
        return n;
    }
};

TEST_F(DirectorPacing, KindsUnlockByTime) {
    NewGame();
    auto picks = [this](float t) {
        world.Director.Time = t;
        std::map<EnemyKind, int> n;
        for (int i = 0; i < 4000; ++i) ++n[world.Director.PickKind()];
        return n;
    };
    EXPECT_EQ(picks(0)[EnemyKind::Wanderer], 4000);
    EXPECT_EQ(picks(4.99f)[EnemyKind::Wanderer], 4000);
    // With a weight of 8 against about 10 for the wanderer, some 1780 of the 4000 picks should be
    // grunts, so 1000 leaves ample room for chance.
    EXPECT_GT(picks(5)[EnemyKind::Grunt], 1000);
    std::map<EnemyKind, int> late = picks(1000);
    EXPECT_EQ(late.count(EnemyKind::MiniSquare), 0u);
    EXPECT_EQ(late.count(EnemyKind::Proto), 0u);
    for (EnemyKind k : {EnemyKind::Wanderer, EnemyKind::Grunt, EnemyKind::Weaver, EnemyKind::Square,
                        EnemyKind::Snake, EnemyKind::BlackHole, EnemyKind::Repulsar, EnemyKind::Mayfly})
        EXPECT_GT(late[k], 0) << static_cast<int>(k);
}

TEST_F(DirectorPacing, EveryKindItPicksHasItsOwnSpawnSoundAndOffspringHaveNone) {
    std::map<Sfx, int> users;
    for (const EnemyInfo& k : EnemyKinds) {
        // A weight function marks a kind the director may pick. Sound and spawn time must agree
        // with it both ways: a new kind with a weight needs a sound no other kind uses and the
        // common spawn time, and one without a weight must have neither.
        const bool picked = k.Weight != nullptr;
        EXPECT_EQ(k.SpawnSound.has_value(), picked) << k.Name;
        EXPECT_EQ(k.SpawnSeconds == DirectedSpawnSeconds, picked) << k.Name << ": offspring spawn faster";
        if (k.SpawnSound) ++users[*k.SpawnSound];
    }
    for (auto [sound, n] : users) EXPECT_EQ(n, 1) << SfxName(sound);
}

TEST_F(DirectorPacing, WeightsByTime) {
    struct Case {
        EnemyKind kind;
        float t;
        float weight;
    };
    // Pairs just before and at a kind's start pin the jump, such as the snake's 0 at 84 s and 1.4
    // at 85 s. Late times pin the limits, 3 for the wanderer and 6 for the weaver. A value that is
    // no kind at all must weigh 0.
    const Case cases[] = {
        {EnemyKind::Wanderer, 0, 10},    {EnemyKind::Wanderer, 60, 6.5f}, {EnemyKind::Wanderer, 500, 3},
        {EnemyKind::Grunt, 4.9f, 0},     {EnemyKind::Grunt, 5, 8},        {EnemyKind::Weaver, 28, 2},
        {EnemyKind::Weaver, 58, 4},      {EnemyKind::Weaver, 200, 6},     {EnemyKind::Square, 45, 1.5f},
        {EnemyKind::Square, 200, 4},     {EnemyKind::Snake, 84, 0},       {EnemyKind::Snake, 85, 1.4f},
        {EnemyKind::BlackHole, 65, 0.7f}, {EnemyKind::Repulsar, 105, 1.6f}, {EnemyKind::Mayfly, 125, 0.8f},
        {EnemyKind::MiniSquare, 1e6f, 0}, {EnemyKind::Proto, 1e6f, 0},    {static_cast<EnemyKind>(42), 1e6f, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Director::Weight(c.kind, c.t), c.weight) << static_cast<int>(c.kind) << " at " << c.t;
}

TEST_F(DirectorPacing, FullArenaFreezesBothTimersWhileTimeRuns) {
    for (int present : {259, 260}) {
        SCOPED_TRACE(present);
        NewGame();
        // The huge spawn time keeps them from ever coming into play, so they neither die nor reach
        // the ship, yet they still count towards the limit of 260.
        for (int i = 0; i < present; ++i) world.Spawn(EnemyKind::Grunt, {-40.0f + (i % 20) * 4, 20.0f + (i / 20) % 2 * 4}, 1e6f);
        const float single = world.Director.SingleTimer();
        const float event = world.Director.EventTimer();
        // Half a second ends before the first single spawn at 1.2 s, so with 259 present the
        // single timer can only have run down and not been set anew.
        Run(30);
        EXPECT_NEAR(world.Director.Time, 30 * Step, 1e-5f);
        if (present == 260) {
            EXPECT_EQ(world.Director.SingleTimer(), single);
            EXPECT_EQ(world.Director.EventTimer(), event);
            EXPECT_EQ(world.EnemyCount(), 260);
        } else {
            EXPECT_LT(world.Director.SingleTimer(), single);
            EXPECT_LT(world.Director.EventTimer(), event);
        }
    }
}

TEST_F(DirectorPacing, SingleSpawnsRespectTheBlackHoleAndSnakeCaps) {
    struct Case {
        EnemyKind capped;
        int cap;
        EnemyKind instead;
        Sfx announce;
    };
    const Case cases[] = {{EnemyKind::BlackHole, 4, EnemyKind::Weaver, Sfx::SpawnBlackHole},
                          {EnemyKind::Snake, 6, EnemyKind::Grunt, Sfx::SpawnSnake}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.capped));
        // One round of single spawns at Time 200 from a given seed, with `present` of the capped kind in play.
        auto round = [&](int present, uint32_t seed) {
            NewGame();
            for (int i = 0; i < present; ++i) world.Spawn(c.capped, {-40.0f + 5 * i, 30}, 1e6f);
            // Replaced after the enemies are placed, so that the round starts from the same draw
            // however many there are. That is what makes the two rounds below comparable.
            world.Rng = Core::Rng(seed);
            world.Director.Time = 200;
            world.Director.Update(1.2f); // the first single spawn is due after 1.2 s
            return QueuedKinds();
        };
        uint32_t seed = 1;
        while (round(c.cap - 1, seed)[c.capped] < c.cap) ++seed;
        ASSERT_LT(seed, 100000u);
        std::map<EnemyKind, int> below = round(c.cap - 1, seed);
        // The sounds belong to the latest round only, as each starts a new game, so they must be
        // read before the next call. Enemies placed by hand announce nothing.
        EXPECT_EQ(Count(c.announce), 1);
        std::map<EnemyKind, int> at = round(c.cap, seed);
        EXPECT_EQ(at[c.capped], c.cap) << "no more than the cap";
        EXPECT_EQ(Count(c.announce), 0);
        EXPECT_EQ(at[c.instead], below[c.instead] + 1);
    }
}

TEST_F(DirectorPacing, SafePointsKeepTheirDistanceOrFallBack) {
    NewGame();
    for (Vector2 player : {Vector2(0, 0), Vector2(40, 30), Vector2(-20, 5)}) {
        world.PlayerPos = player;
        for (int i = 0; i < 500; ++i) {
            const Vector2 p = world.Director.RandomSafePoint();
            EXPECT_GE(Vector2::Distance(p, player), 14.0f);
            // A point that clamping with a margin of 3 leaves alone is at least 3 inside every
            // wall.
            EXPECT_EQ(World::ClampToArena(p, 3), p);
        }
    }
    struct Case {
        Vector2 player;
        Vector2 point;
    };
    // The fallback mirrors the ship through the centre: (10, 5) gives (-10, -5), and (44, -33)
    // gives (-44, 33), clamped to (-42, 31). Close to the centre the mirrored point would land
    // beside the ship, so a fixed point at (31.5, 0) is used.
    const Case cases[] = {{{0, 0}, {31.5f, 0}}, {{0.6f, -0.7f}, {31.5f, 0}}, {{10, 5}, {-10, -5}}, {{44, -33}, {-42, 31}}};
    for (const Case& c : cases) EXPECT_EQ(Director::FallbackPoint(c.player), c.point);
}

TEST_F(DirectorPacing, FarthestEdgeTiesGoToTheLowerIndex) {
    NewGame();
    struct Case {
        Vector2 player;
        int edge;
    };
    // From (0, 10) both side walls are 45 away and the bottom only 44, so the tie still goes to
    // edge 0. At (0, 30) the bottom is 64 away and wins.
    const Case cases[] = {{{0, 0}, 0}, {{0, 10}, 0}, {{-11, 0}, 1}, {{11, 0}, 0}, {{0, 30}, 2}, {{0, -30}, 3}, {{-40, 0}, 1}};
    for (const Case& c : cases) {
        world.PlayerPos = c.player;
        EXPECT_EQ(world.Director.FarthestEdge(), c.edge) << c.player.x << "," << c.player.y;
    }
}

TEST_F(DirectorPacing, EarlyEventsFallBackToTheDefaultSwarm) {
    struct Case {
        uint32_t event;
        float t;
        EnemyKind kind;
        int count;
    };
    const Case cases[] = {
        {1, 3, EnemyKind::Wanderer, 4},  // ring before 20 s
        {4, 3, EnemyKind::Wanderer, 4},  // black holes or snakes before 65 s
        {4, 64, EnemyKind::Square, 6},
        {5, 110, EnemyKind::Repulsar, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        NewGame();
        world.Director.Time = c.t;
        // The first draw modulo 6 chooses the event, so this seed forces the wanted one.
        world.Rng = Core::Rng(SeedFor(6, c.event));
        world.Director.RunEvent();
        std::map<EnemyKind, int> kinds = QueuedKinds();
        EXPECT_EQ(kinds.size(), 1u);
        EXPECT_EQ(kinds[c.kind], c.count);
    }
}

TEST_F(DirectorPacing, CornerSwarmsSkipTheCornerNearTheShip) {
    NewGame();
    world.PlayerPos = {-40, -28}; // 5.4 from the bottom-left corner point
    world.Director.Time = 10;
    world.Rng = Core::Rng(SeedFor(6, 0));
    world.Director.RunEvent();
    Join();
    // Three corners with two grunts each; a swarm at the ship's corner as well would make eight.
    ASSERT_EQ(world.Enemies.size(), 3u * 2u);
    for (const Enemy* e : world.Enemies) {
        EXPECT_EQ(e->Kind, EnemyKind::Grunt);
        EXPECT_GT(Vector2::Distance(e->Pos, world.PlayerPos), 9.8f);
    }
}

TEST_F(DirectorPacing, RingAndWallLineShapes) {
    NewGame();
    world.PlayerPos = {5, 2};
    world.Director.Time = 50; // ring of min(2, 12) + 8 = 10
    world.Rng = Core::Rng(SeedFor(6, 1));
    world.Director.RunEvent();
    Join();
    ASSERT_EQ(world.Enemies.size(), 10u);
    for (const Enemy* e : world.Enemies) EXPECT_NEAR(Vector2::Distance(e->Pos, {5, 2}), 15.0f, 1e-3f);
    // The ring is announced once as a group and not once for each of its ten grunts.
    EXPECT_EQ(Count(Sfx::SpawnGrunt), 1);

    NewGame();
    world.PlayerPos = {20, 0}; // the left wall is farthest
    world.Director.Time = 10; // 10 wanderers, no draw for the kind before 45 s
    world.Rng = Core::Rng(SeedFor(6, 2));
    world.Director.RunEvent();
    Join();
    ASSERT_EQ(world.Enemies.size(), 10u);
    for (const Enemy* e : world.Enemies) {
        EXPECT_EQ(e->Kind, EnemyKind::Wanderer);
        // The line stands 2 inside the left wall at x = -45.
        EXPECT_FLOAT_EQ(e->Pos.x, -43.0f);
    }
}

TEST_F(DirectorPacing, CalmAfterRespawnThenSpawningResumes) {
    NewGame();
    // One life must remain after the loss, or the game would end and the wait for the respawn
    // below would never finish.
    world.Lives = 2;
    Place(EnemyKind::Grunt, {0.2f, 0}); // lose the ship at once
    ASSERT_FALSE(world.PlayerAlive);
    while (!world.PlayerAlive) Run(1);
    const int respawnStep = steps;
    EXPECT_EQ(world.Director.SingleTimer(), 0.5f);
    EXPECT_GE(world.Director.EventTimer(), 6.0f);
    int firstSpawn = -1;
    for (int i = 0; i < 60 * 4 && firstSpawn < 0; ++i) {
        Run(1);
        if (world.EnemyCount() > 0) firstSpawn = steps;
    }
    ASSERT_GT(firstSpawn, 0);
    // The timer stands at 0.5 s on respawn, yet the first enemy comes after 2.5 s, so it must be
    // held still for 2 s first.
    EXPECT_NEAR((firstSpawn - respawnStep) * Step, 2.5f, 2 * Step);
}

TEST_F(DirectorPacing, DemoFillsToTwentyEightAtMostEveryZeroPointSixSeconds) {
    world.StartGame(true);
    int maxCount = 0;
    int last = 0;
    int lastSpawnStep = -1000;
    // Filling up takes about 28 x 0.6 = 17 s, so most of this minute tests that the count stays at
    // its limit.
    for (int i = 0; i < 60 * 60; ++i) {
        Run(1);
        const int n = world.EnemyCount();
        if (n > last) {
            EXPECT_EQ(n, last + 1);
            EXPECT_GE(steps - lastSpawnStep, 36);
            lastSpawnStep = steps;
        }
        last = n;
        maxCount = std::max(maxCount, n);
    }
    EXPECT_EQ(maxCount, 28);
    // The demo has its own schedule and leaves the clock that unlocks kinds untouched.
    EXPECT_EQ(world.Director.Time, 0.0f);
    for (const Enemy* e : world.Enemies)
        EXPECT_TRUE(e->Kind == EnemyKind::Wanderer || e->Kind == EnemyKind::Square);
    EXPECT_TRUE(sounds.empty()) << "the demo announces nothing";
}

} // namespace
} // namespace Orvex::Game::Testing
