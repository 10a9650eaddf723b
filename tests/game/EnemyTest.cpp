// Enemy motion: chasers, weavers, snakes, walls, separation and the black holes' field.
#include "WorldFixture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/MathX.h"
#include "core/Rng.h"
#include "game/EnemySweeps.h"

namespace Orvex::Game::Testing {
namespace {

using Core::Vector2;

class Enemies : public WorldFixture {};

TEST_F(Enemies, GruntSpeedLimitRisesWithPlayTimeAndStopsAtFourMinutes) {
    struct Case {
        float playTime;
        float limit;
    };
    for (Case c : {Case{0, 10.5f}, Case{60, 11.5f}, Case{240, 14.5f}, Case{600, 14.5f}}) {
        NewGame();
        world.PlayTime = c.playTime;
        Enemy& g = Place(EnemyKind::Grunt, {-40, -30});
        float fastest = 0;
        for (int i = 0; i < 90; ++i) {
            RunQuiet(1);
            fastest = std::max(fastest, g.Vel.Magnitude());
        }
        EXPECT_LT(fastest, c.limit) << c.playTime;
        EXPECT_GT(fastest, c.limit * 0.98f) << c.playTime;
    }
}

TEST_F(Enemies, HuntersSteerForTheCentreWhileTheShipIsDown) {
    NewGame();
    world.PlayerAlive = false; // as after a loss, without clearing the arena
    world.RespawnTimer = 100;
    Enemy& g = Place(EnemyKind::Grunt, {30, 20});
    Enemy& p = Place(EnemyKind::Proto, {-30, -20});
    Run(30);
    EXPECT_GT(Vector2::Dot(g.Vel.Normalized(), Vector2(-30, -20).Normalized()), 0.99f);
    EXPECT_GT(Vector2::Dot(p.Vel.Normalized(), Vector2(30, 20).Normalized()), 0.99f);
}

TEST_F(Enemies, WandererKeepsItsSpeedAndIgnoresTheShip) {
    NewGame();
    Enemy& w = Place(EnemyKind::Wanderer, {20, 10});
    for (int i = 0; i < 60; ++i) {
        RunQuiet(1);
        EXPECT_NEAR(w.Vel.Magnitude(), 6.5f, 1e-4f);
    }
}

TEST_F(Enemies, WeaverChasesAtTwelveAndDodgesToTheLeftOfAnExactHit) {
    NewGame();
    Enemy& w = Place(EnemyKind::Weaver, {-40, 30});
    for (int i = 0; i < 120; ++i) {
        RunQuiet(1);
        EXPECT_LE(w.Vel.Magnitude(), 12.0f + 1e-4f);
    }

    // A bullet flying +x straight at a still weaver: its left is +y.
    NewGame();
    world.Freeze = true;
    Enemy& v = Place(EnemyKind::Weaver, {20, 10});
    world.Freeze = false;
    v.Vel = {0, 0};
    world.Bullets.push_back({{15, 10}, {72, 0}, 2});
    world.Director.AfterDeath();
    world.Update(Step, {});
    EXPECT_GT(v.Vel.y, 1.0f);
}

TEST_F(Enemies, WeaverSwervesAlikeWhereverFarBulletsStandAmongTheNearOnes) {
    // Bullets closing in from 3 to exactly 7 units away count, one just past 7 does not; any
    // number of far bullets around them in the list changes nothing.
    const Vector2 at{20, 10};
    const Vector2 from[] = {{23, 10}, {20, 15}, {15.2f, 10}, {20, 3}, {20, 17.01f}};
    auto swerve = [&](int farBefore, int farBetween, int farAfter) {
        NewGame();
        Enemy& w = Place(EnemyKind::Weaver, at);
        auto far = [&](int n) {
            for (int i = 0; i < n; ++i)
                world.Bullets.push_back({{-40, -30 + 0.5f * static_cast<float>(world.Bullets.size())}, {0.1f, 0}, 5});
        };
        far(farBefore);
        for (Vector2 p : from) {
            world.Bullets.push_back({p, (at - p).Normalized(), 5});
            far(farBetween);
        }
        far(farAfter);
        RunQuiet(1);
        return w.Vel;
    };
    const Vector2 alone = swerve(0, 0, 0);
    NewGame();
    Enemy& plain = Place(EnemyKind::Weaver, at);
    RunQuiet(1);
    EXPECT_GT((alone - plain.Vel).Magnitude(), 1.0f) << "the near bullets make it swerve";
    struct Case {
        int before, between, after;
    };
    for (Case c : {Case{15, 0, 0}, Case{16, 1, 3}, Case{3, 7, 2}, Case{0, 13, 0}, Case{31, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.between << " " << c.after);
        const Vector2 v = swerve(c.before, c.between, c.after);
        EXPECT_EQ(v.x, alone.x);
        EXPECT_EQ(v.y, alone.y);
    }
}

TEST_F(Enemies, SpawningSnakeKeepsItsBodyOnItsHeadThenUnrollsIt) {
    NewGame();
    world.PlayerAlive = false; // nothing to bite: the snake roams towards the centre
    world.RespawnTimer = 1e6f;
    Enemy& s = world.Spawn(EnemyKind::Snake, {-40, 0}, 0.5f);
    RunQuiet(20);
    for (Vector2 p : *s.Tail) EXPECT_EQ(p, s.Pos);
    RunQuiet(240);
    // 10 units/s for ~3.5 s: the body is at full length, 0.75 units between neighbours.
    const auto& tail = *s.Tail;
    // The head moved one step (1/6 unit) after the body followed it.
    EXPECT_LE(Vector2::Distance(tail[0], s.Pos), 0.75f + 0.17f);
    float length = 0;
    for (size_t i = 1; i < tail.size(); ++i) {
        const float d = Vector2::Distance(tail[i], tail[i - 1]);
        EXPECT_LE(d, 0.75f + 1e-4f);
        length += d;
    }
    EXPECT_GT(length, 21 * 0.75f * 0.9f) << "unrolled, not bunched on the head";
}

TEST_F(Enemies, WallBounceKeepsSpeedAndTurnsTheComponentInward) {
    NewGame();
    Enemy& w = world.Spawn(EnemyKind::Wanderer, {-30, 0}, 0);
    Join();
    w.Pos = {-44.5f, 0};
    w.Vel = {-6.5f, 0};
    RunQuiet(1);
    EXPECT_FLOAT_EQ(w.Pos.x, -43.85f);
    EXPECT_GT(w.Vel.x, 0.0f);
    EXPECT_NEAR(w.Vel.Magnitude(), 6.5f, 1e-4f);
}

TEST_F(Enemies, SeparationPushesOverlapsApartButNotExactTwinsOrBlackHoles) {
    NewGame();
    world.Freeze = true; // no motion: only the separation pass moves them
    Enemy& a = world.Spawn(EnemyKind::Grunt, {10, 10}, 0);
    Enemy& b = world.Spawn(EnemyKind::Grunt, {10.5f, 10}, 0);
    Enemy& c = world.Spawn(EnemyKind::Grunt, {-10, -10}, 0);
    Enemy& d = world.Spawn(EnemyKind::Grunt, {-10, -10}, 0);
    Enemy& h = world.Spawn(EnemyKind::BlackHole, {20, -10}, 0);
    Enemy& g = world.Spawn(EnemyKind::Grunt, {20.5f, -10}, 0);
    Join();
    const float m = (1.05f + 1.05f) * 0.9f;
    EXPECT_NEAR(Vector2::Distance(a.Pos, b.Pos), m, 1e-4f);
    EXPECT_NEAR(a.Pos.x, 10.25f - m / 2, 1e-4f);
    EXPECT_EQ(c.Pos, d.Pos);
    EXPECT_EQ(h.Pos, Vector2(20, -10));
    EXPECT_EQ(g.Pos, Vector2(20.5f, -10));
}

TEST_F(Enemies, AsleepBlackHoleHasNoFieldAndAnActiveOneFallsOffByTwentyTwo) {
    NewGame();
    Enemy& h = world.Spawn(EnemyKind::BlackHole, {10, 0}, 0);
    Join();
    EXPECT_TRUE(world.GravityAt({5, 0}).IsZero());

    h.Active = true;
    const Vector2 near = world.GravityAt({5, 0});
    EXPECT_GT(near.x, 0.0f) << "points towards the hole";
    EXPECT_NEAR(near.x, 160.0f / 8.0f * (1 - 5.0f / 22.0f), 1e-3f);
    EXPECT_TRUE(world.GravityAt({10, 0}).IsZero()) << "nothing at the centre";
    EXPECT_TRUE(world.GravityAt({-12, 0}).IsZero()) << "22 units away";
    EXPECT_FALSE(world.GravityAt({-11.9f, 0}).IsZero());

    // A black hole still waiting in the queue pulls nothing.
    world.Spawn(EnemyKind::BlackHole, {-20, 0}, 0).Active = true;
    EXPECT_TRUE(world.GravityAt({-15, 0}).IsZero());
}

TEST_F(Enemies, ActiveBlackHoleBendsBulletsWithoutChangingTheirSpeed) {
    NewGame();
    Enemy& h = Place(EnemyKind::BlackHole, {20, 8});
    world.Freeze = true;
    h.Active = true;
    world.Bullets.push_back({{0, 0}, {72, 0}, 2.5f});
    Run(15);
    ASSERT_EQ(world.Bullets.size(), 1u);
    EXPECT_NEAR(world.Bullets[0].Vel.Magnitude(), 72.0f, 1e-3f);
    EXPECT_GT(world.Bullets[0].Vel.y, 1.0f);
}

TEST_F(Enemies, AwakeHoleSwallowsInListOrderGrowingAsItGoes) {
    // Each swallow widens the reach (hole radius + half a grunt's) by 0.07 at once: from 2.225
    // to 2.295, 2.365, 2.435. A grunt the first growth would reach but tested before it stays.
    // They stand far enough apart for separation to leave them where they are.
    NewGame();
    const Vector2 c{0, 20};
    Enemy& h = world.Spawn(EnemyKind::BlackHole, c, 0);
    auto grunt = [&](float distance, float angle, float spawnIn = 0) -> Enemy& {
        return world.Spawn(EnemyKind::Grunt, c + Core::MathX::FromAngle(angle) * distance, spawnIn);
    };
    Enemy& early = grunt(2.26f, 0.0f);
    Enemy& first = grunt(2.20f, 1.0f);
    Enemy& second = grunt(2.27f, 2.0f);
    Enemy& third = grunt(2.34f, 3.0f);
    Enemy& spawning = grunt(1.0f, 4.0f, 5);
    Enemy& fourth = grunt(2.42f, 5.0f);
    Enemy& outside = grunt(4.0f, 3.5f);
    Join();
    h.Active = true;
    RunQuiet(1);
    EXPECT_EQ(h.Absorbed, 4);
    for (const Enemy* e : {&first, &second, &third, &fourth}) EXPECT_TRUE(e->Dead);
    for (const Enemy* e : {&early, &spawning, &outside}) EXPECT_FALSE(e->Dead);
}

TEST_F(Enemies, HoleSwallowsWhatMovedIntoItsReachEarlierInTheStep) {
    // Protos before the hole in the list (two fours of one kind and one left over, then a four
    // of grunts far off) start just outside its reach (1.95, growing by 0.07 a swallow) and rush
    // inside it before it swallows; ones after it are tested where they stand, beyond its largest
    // reach. None overlap.
    NewGame();
    world.PlayerAlive = false;
    world.RespawnTimer = 100;
    const Vector2 c{0, 20};
    struct Ring {
        int count;
        float radius, phase, speed;
    };
    auto place = [&](Ring r) {
        std::vector<Enemy*> out;
        for (int i = 0; i < r.count; ++i)
            out.push_back(&world.Spawn(EnemyKind::Proto, c + Core::MathX::FromAngle(r.phase + 0.7f * i) * r.radius, 0));
        return out;
    };
    const Ring inward{9, 2.05f, 0, -17}, beyond{3, 3.0f, 0.35f, 0};
    const std::vector<Enemy*> before = place(inward);
    for (int i = 0; i < 4; ++i) world.Spawn(EnemyKind::Grunt, {-30.0f + 5 * i, -20}, 0);
    Enemy& h = world.Spawn(EnemyKind::BlackHole, c, 0);
    const std::vector<Enemy*> after = place(beyond);
    Join();
    h.Active = true;
    for (auto [group, r] : {std::pair{&before, inward}, std::pair{&after, beyond}})
        for (size_t i = 0; i < group->size(); ++i)
            (*group)[i]->Vel = Core::MathX::FromAngle(r.phase + 0.7f * static_cast<float>(i)) * r.speed;
    RunQuiet(1);
    for (const Enemy* e : before) EXPECT_TRUE(e->Dead);
    for (const Enemy* e : after) EXPECT_FALSE(e->Dead);
    EXPECT_EQ(h.Absorbed, 9);
}

TEST_F(Enemies, HoleListFollowsTheEnemyListThroughRemovalsAndJoins) {
    // Removal fills a gap with the last enemy, which may carry a hole past another one.
    struct Case {
        const char* name;
        std::vector<EnemyKind> kinds; // joined in this order
        std::vector<size_t> killed;   // by place in that order
    };
    const EnemyKind G = EnemyKind::Grunt, H = EnemyKind::BlackHole;
    const Case cases[] = {
        {"a hole moved in front of another", {G, H, G, H}, {0}},
        {"a hole removed", {H, G, H, G}, {0}},
        {"the last one, a hole, removed", {G, H, G, H}, {3}},
        {"several gaps, holes moved twice", {G, G, H, H, G, H, H}, {0, 1, 4}},
        {"no hole moves", {H, G, H, G, G}, {1, 3}},
    };
    auto holesInList = [this] {
        std::vector<const Enemy*> holes;
        for (const Enemy* e : world.Enemies)
            if (e->Kind == EnemyKind::BlackHole) holes.push_back(e);
        return holes;
    };
    auto holesOfField = [this] {
        const auto holes = world.Gravity().Holes;
        return std::vector<const Enemy*>(holes.begin(), holes.end());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGame();
        std::vector<Enemy*> placed;
        for (size_t i = 0; i < c.kinds.size(); ++i)
            placed.push_back(&Place(c.kinds[i], {-40 + 9.0f * static_cast<float>(i), -30}));
        ASSERT_EQ(holesOfField(), holesInList());
        for (size_t k : c.killed) placed[k]->Dead = true;
        Join();
        EXPECT_EQ(holesOfField(), holesInList());
        // Joiners after the removal, a hole among them, go to the end of both.
        world.Spawn(H, {30, 30}, 0);
        world.Spawn(G, {35, 30}, 0);
        Join();
        EXPECT_EQ(holesOfField(), holesInList());
    }
}

TEST_F(Enemies, EnemiesFallMoveAndBounceAlikeFourAtATimeAndAlone) {
    // Four at a time (the first sixteen) or one by one (the last, and each alone in a world of its
    // own), every enemy ends the step with the same bits: at exactly the pull's reach, too near a
    // hole's centre to be pulled, pulled by both holes, past each wall, at rest with −0. (The pull's
    // own bits are checked by PullsAtFour's test: here its last bits are lost in the velocity.)
    struct Mover {
        Vector2 pos, vel;
    };
    const Vector2 holes[] = {{10, 5}, {-20, -10}};
    const Mover movers[] = {
        {{32, 5}, {0, 0}},          {{-20.005f, -10}, {1, -0.0f}}, {{-44.9f, 20}, {-3, 1}}, {{20, -33.5f}, {2, -9}},
        {{44.99f, 33.99f}, {5, 5}}, {{-5, -3}, {-0.0f, -0.0f}},    {{3, -4}, {4, 4}},      {{12, 7}, {-8, 2}},
        {{-14, -6}, {1, 1}},         {{14, 9}, {0, 3}},             {{-3, 12}, {-2, 0}},    {{27, -6}, {1, 7}},
        {{-25, -2}, {-6, -1}},      {{-9, -21}, {3, 3}},           {{1, 14}, {0, -5}},     {{-31, 4}, {2, -2}},
        {{18, 22}, {-4, -4}},
    };
    auto run = [this, &holes](std::span<const Mover> group) {
        NewGame();
        world.PlayerAlive = false; // the hunters steer for the centre, and nothing is hit
        world.RespawnTimer = 100;
        for (Vector2 h : holes) {
            Enemy& e = Place(EnemyKind::BlackHole, h);
            e.Active = true;   // pulls,
            e.SpawnLeft = 100; // but neither moves nor swallows
        }
        std::vector<Enemy*> placed;
        for (size_t i = 0; i < group.size(); ++i) placed.push_back(&world.Spawn(EnemyKind::Grunt, {0, 30}, 0));
        Join();
        for (size_t i = 0; i < group.size(); ++i) {
            placed[i]->Pos = group[i].pos; // past the walls too, where no step has been yet
            placed[i]->Vel = group[i].vel;
        }
        RunQuiet(1);
        std::vector<Mover> out;
        for (const Enemy* e : placed) out.push_back({e->Pos, e->Vel});
        return out;
    };
    auto bits = [](Vector2 v) { return std::array{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y)}; };
    const std::vector<Mover> together = run(movers);
    for (size_t i = 0; i < std::size(movers); ++i) {
        SCOPED_TRACE(i);
        const Mover alone = run(std::span(movers).subspan(i, 1))[0];
        EXPECT_EQ(bits(together[i].pos), bits(alone.pos));
        EXPECT_EQ(bits(together[i].vel), bits(alone.vel));
    }
    EXPECT_NE(bits(together[0].vel), bits(together[1].vel)) << "the movers differ";
}

TEST_F(Enemies, EveryKindStepsAlikeInACrowdAndAlone) {
    // A crowd of every kind but the hole, the hunters among the others so that they steer four at
    // a time, each ending the step with the bits it gets alone in a world of its own (where it
    // steers one by one): on the target, at and past its top speed, at rest with −0, a −0 heading,
    // a weave too old for the quick sine, spawning, near a bullet, pulled by both holes.
    const EnemyKind kinds[] = {EnemyKind::Grunt,      EnemyKind::MiniSquare, EnemyKind::Weaver,     EnemyKind::Square,
                               EnemyKind::MiniSquare, EnemyKind::Proto,      EnemyKind::MiniSquare, EnemyKind::Wanderer,
                               EnemyKind::Mayfly,     EnemyKind::MiniSquare, EnemyKind::Grunt,      EnemyKind::Repulsar,
                               EnemyKind::MiniSquare, EnemyKind::Snake};
    const Vector2 holes[] = {{10, 5}, {-20, -10}};
    struct Start {
        EnemyKind kind;
        Vector2 pos, vel;
        float angle, age, spawnLeft, phase;
    };
    std::vector<Start> crowd;
    Core::Rng rng(5);
    for (float y = -28; y <= 28; y += 8)
        for (float x = -40; x <= 40; x += 8) {
            const size_t i = crowd.size();
            Start s{kinds[i % std::size(kinds)], {x, y}, rng.OnUnitCircle() * rng.Range(0.0f, 20.0f), rng.Angle(),
                    rng.Range(0.0f, 30.0f), 0, rng.Range(0.0f, 100.0f)};
            if (i % 11 == 3) s.vel = {12, 0};           // the mini's and the weaver's top speed, exactly
            if (i % 5 == 2) s.vel = i % 2 ? Vector2{-0.0f, -0.0f} : Vector2{0, 0}; // the step's push shows in full
            if (i % 13 == 4) s.angle = -0.0f; // kept as it is by the kinds that do not turn
            if (i % 17 == 1) s.age = 3e7f; // a weave's sine past the quick reduction
            if (i % 9 == 7) s.spawnLeft = 0.5f;
            crowd.push_back(s);
        }
    crowd.push_back({EnemyKind::MiniSquare, {0, 0}, {3, -0.0f}, 1, 2, 0, 50}); // on the target
    // Passing the first weavers within their reach, between the rows.
    const std::vector<Vector2> bullets{{-30, -24}, {-22, -16}, {-14, -8}};

    auto run = [&](std::span<const Start> group) {
        NewGame();
        world.PlayerAlive = false; // the hunters steer for the centre, and nothing hits the ship
        world.RespawnTimer = 100;
        world.PlayTime = 100; // the grunts' top speed has grown
        for (Vector2 h : holes) {
            Enemy& e = Place(EnemyKind::BlackHole, h);
            e.Active = true;   // pulls,
            e.SpawnLeft = 100; // but neither moves nor swallows
        }
        std::vector<Enemy*> placed;
        for (const Start& s : group) placed.push_back(&world.Spawn(s.kind, s.pos, 0));
        Join();
        for (size_t i = 0; i < group.size(); ++i) {
            placed[i]->Vel = group[i].vel;
            placed[i]->Angle = group[i].angle;
            placed[i]->Age = group[i].age;
            placed[i]->SpawnLeft = group[i].spawnLeft;
            placed[i]->Phase = group[i].phase;
        }
        world.Bullets.clear();
        for (Vector2 b : bullets) world.Bullets.push_back({b, {80, 0}, 1});
        RunQuiet(1);
        return placed;
    };
    auto bits = [](const Enemy& e) {
        return std::array{std::bit_cast<uint32_t>(e.Pos.x), std::bit_cast<uint32_t>(e.Pos.y),
                          std::bit_cast<uint32_t>(e.Vel.x), std::bit_cast<uint32_t>(e.Vel.y),
                          std::bit_cast<uint32_t>(e.Angle), std::bit_cast<uint32_t>(e.Age),
                          std::bit_cast<uint32_t>(e.SpawnLeft)};
    };
    std::vector<std::array<uint32_t, 7>> together;
    for (const Enemy* e : run(crowd)) together.push_back(bits(*e));
    for (size_t i = 0; i < crowd.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i << " kind " << static_cast<int>(crowd[i].kind));
        const Enemy* alone = run(std::span(crowd).subspan(i, 1))[0];
        ASSERT_FALSE(alone->Dead);
        EXPECT_EQ(together[i], bits(*alone));
    }
}

TEST(BulletCells, FindTheBulletsTheWeaversTestWouldInListOrder) {
    // Bullets spread over and beyond the arena, plus ones on cell edges, at exactly the reach
    // of the query points and a hair past it, far off, and not finite (found from everywhere).
    constexpr float Reach = 7;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vector2> queries{{0, 0}, {-45, -34}, {45, 34}, {-44.5f, 33.9f}, {-37, -26}, {3, -2}, {52, -40}, {-1e6f, 2e6f}};
    Core::Rng rng(7);
    for (int i = 0; i < 20; ++i) queries.push_back({rng.Range(-46.0f, 46.0f), rng.Range(-35.0f, 35.0f)});
    std::vector<Vector2> bullets;
    for (int i = 0; i < 400; ++i) bullets.push_back({rng.Range(-60.0f, 60.0f), rng.Range(-45.0f, 45.0f)});
    for (Vector2 q : queries) {
        for (float a = 0; a < 6.3f; a += 0.5f) bullets.push_back(q + Core::MathX::FromAngle(a) * Reach);
        bullets.push_back({q.x + Reach, q.y});
        bullets.push_back({q.x, q.y - Reach});
        bullets.push_back({std::nextafter(q.x + Reach, inf), q.y});
        bullets.push_back({q.x - 8, q.y});
    }
    for (float x = -45; x <= 45; x += 8) bullets.push_back({x, -34 + 8});
    for (Vector2 odd : {Vector2{1e30f, 0}, Vector2{-1e30f, 1e30f}, Vector2{inf, 0}, Vector2{0, -inf}, Vector2{nan, 3},
                        Vector2{3, nan}, Vector2{-1e6f + 3, 2e6f}})
        bullets.insert(bullets.begin() + static_cast<std::ptrdiff_t>(bullets.size() / 2), odd);

    BulletCells cells{-45, -34, 45, 34, 8, Reach};
    cells.File(bullets.size(), [&](size_t i) { return bullets[i]; });
    for (Vector2 p : queries) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        std::vector<size_t> plain, found;
        for (size_t i = 0; i < bullets.size(); ++i) {
            const Vector2 b = bullets[i];
            const float dx = p.x - b.x, dy = p.y - b.y;
            if (!std::isfinite(b.x) || !std::isfinite(b.y) || !(dx * dx + dy * dy > Reach * Reach)) plain.push_back(i);
        }
        for (uint32_t i : cells.Near(p)) found.push_back(i);
        EXPECT_GT(plain.size(), 6u);
        EXPECT_EQ(found, plain);
    }
}

TEST(DodgeOf, SumsAsEachBulletOneByOne) {
    // Bullets closing in at exactly the reach and a hair past it, head-on (no side to pick),
    // passing square across, moving away, standing still, barely moving, on the weaver itself;
    // then many at random; summed over runs of every length, so lanes are left over at the end.
    using Shot = World::Bullet;
    constexpr float Reach = 7;
    const Vector2 at{3, -2};
    std::vector<Shot> shots{{{10, -2}, {-80, 0}},
                            {{std::nextafter(10.0f, 99.0f), -2}, {-80, 0}},
                            {{3, 4}, {0, -50}},
                            {{0, -2}, {0, 60}},
                            {{6, -5}, {30, -30}},
                            {{1, 0}, {0, 0}},
                            {{2, -1}, {1e-6f, -1e-6f}},
                            {at, {7, 7}},
                            {{-1, -2}, {-0.0f, 40}}};
    Core::Rng rng(3);
    for (int i = 0; i < 40; ++i)
        shots.push_back({at + rng.OnUnitCircle() * rng.Range(0.0f, 9.0f), rng.OnUnitCircle() * rng.Range(0.0f, 90.0f)});
    std::vector<uint32_t> near;
    int swerved = 0;
    for (uint32_t i = 0; i < shots.size(); ++i) {
        near.push_back(i);
        Vector2 plain{0, 0};
        for (uint32_t k : near) AddDodge(at, shots[k], Reach, plain);
        const Vector2 four = DodgeOf(at, std::span<const Shot>(shots), near, Reach);
        swerved += !plain.IsZero();
        ASSERT_EQ(std::bit_cast<uint32_t>(four.x), std::bit_cast<uint32_t>(plain.x)) << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(four.y), std::bit_cast<uint32_t>(plain.y)) << i;
    }
    EXPECT_GT(swerved, 30);
    const Vector2 none = DodgeOf(at, std::span<const Shot>(shots), {}, Reach);
    EXPECT_EQ(std::bit_cast<uint64_t>(none), 0u);
}

TEST(PullsAtFour, AddUpAsEachHoleOneByOne) {
    // Points at exactly the reach of a hole, a hair inside and past it, nearer a centre than 0.01,
    // on a centre, pulled by several holes at once, and far from all; holes in a fixed order.
    Core::Rng rng(11);
    std::vector<GravityField::Pull> holes{{{10, 5}, 160}, {{-20, -10}, 300}, {{12, 8}, 176}, {{-18, -9}, 160},
                                          {{30, -20}, 220}};
    std::vector<Vector2> points{{32, 5},           {std::nextafter(32.0f, 0.0f), 5}, {std::nextafter(32.0f, 99.0f), 5},
                                {10, 27},          {-20.005f, -10},                  {-20, -10.0099f},
                                {10, 5},           {-45, 34},                        {1e30f, -1e30f},
                                {-0.0f, -0.0f}};
    for (int i = 0; i < 200; ++i) points.push_back({rng.Range(-45.0f, 45.0f), rng.Range(-34.0f, 34.0f)});
    while (points.size() % 4 != 0) points.push_back({0, 0});
    int pulled = 0;
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, holes.size()}) {
        const std::span<const GravityField::Pull> some(holes.data(), count);
        for (size_t i = 0; i < points.size(); i += 4) {
            float x[4], y[4], gx[4], gy[4];
            for (size_t k = 0; k < 4; ++k) x[k] = points[i + k].x, y[k] = points[i + k].y;
            PullsAtFour(some, x, y, gx, gy);
            for (size_t k = 0; k < 4; ++k) {
                Vector2 plain{0, 0};
                for (const GravityField::Pull& h : some) GravityField::AddPull(h, points[i + k], plain);
                pulled += !plain.IsZero();
                ASSERT_EQ(std::bit_cast<uint32_t>(gx[k]), std::bit_cast<uint32_t>(plain.x)) << count << " " << i + k;
                ASSERT_EQ(std::bit_cast<uint32_t>(gy[k]), std::bit_cast<uint32_t>(plain.y)) << count << " " << i + k;
            }
        }
    }
    EXPECT_GT(pulled, 200);
}

TEST(TurnToward4, TurnsAsEachLaneOneByOne) {
    // Headings a half turn apart and a hair either side of it, across the wrap at ±π, equal, −0,
    // many turns off, beyond the int range in degrees, infinite and NaN; turns of nothing, a
    // little and more than any difference.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = Core::MathX::Pi;
    std::vector<float> angles{0.0f, -0.0f, pi, -pi, std::nextafter(pi, 0.0f), std::nextafter(pi, 4.0f), 3.0f, -3.0f,
                              1.0f + pi, 1.0f - pi, 100.0f, -7000.0f, 4e7f, -6e8f, 1e30f, inf, -inf, nan};
    Core::Rng rng(3);
    for (int i = 0; i < 120; ++i) angles.push_back(rng.Range(-20.0f, 20.0f));
    for (float turn : {0.0f, 0.05f, 0.3f, 10.0f})
        for (size_t i = 0; i < angles.size(); ++i)
            for (size_t j = 0; j < angles.size(); j += 3) {
                Core::Lanes::F4 a, t;
                for (size_t l = 0; l < 4; ++l) {
                    a[l] = angles[(i + l) % angles.size()];
                    t[l] = angles[(j + 5 * l) % angles.size()];
                }
                const Core::Lanes::F4 r = TurnToward4(a, t, turn);
                for (int l = 0; l < 4; ++l)
                    ASSERT_EQ(std::bit_cast<uint32_t>(r[l]),
                              std::bit_cast<uint32_t>(Core::MathX::TurnToward(a[l], t[l], turn)))
                        << a[l] << " toward " << t[l] << " by " << turn;
            }
}

struct SwallowCase {
    int grunts;
    bool bursts;
};

class BlackHoleSwallow : public WorldFixture, public ::testing::WithParamInterface<SwallowCase> {};

TEST_P(BlackHoleSwallow, GrowsAndBurstsIntoTenProtosAtFourteen) {
    const SwallowCase c = GetParam();
    NewGame();
    Enemy& h = world.Spawn(EnemyKind::BlackHole, {0, 20}, 0);
    for (int i = 0; i < c.grunts; ++i) world.Spawn(EnemyKind::Grunt, {0, 20}, 0);
    // One grunt still spawning inside the hole is left alone.
    Enemy& late = world.Spawn(EnemyKind::Grunt, {0, 20}, 10);
    Join();
    h.Active = true;
    RunQuiet(1);
    EXPECT_EQ(world.Score, 0) << "swallowing scores nothing";
    EXPECT_FALSE(late.Dead);
    if (!c.bursts) {
        EXPECT_EQ(h.Absorbed, c.grunts);
        EXPECT_FLOAT_EQ(h.Radius, 1.7f + 0.07f * c.grunts);
        EXPECT_EQ(h.Hp, 18 + 2 * c.grunts);
        EXPECT_EQ(world.CountOf(EnemyKind::Grunt), 1);
        EXPECT_EQ(Count(Sfx::BigExplode), 0);
        return;
    }
    EXPECT_EQ(Count(Sfx::BigExplode), 1);
    EXPECT_EQ(world.CountOf(EnemyKind::BlackHole), 0);
    EXPECT_EQ(world.CountOf(EnemyKind::Proto), 10);
    EXPECT_FLOAT_EQ(h.Radius, 1.7f + 0.07f * static_cast<float>(std::min(c.grunts, 20)));
    if (c.grunts == 14) {
        EXPECT_FLOAT_EQ(h.Radius, 2.68f);
    }
    for (const Enemy* e : world.Enemies) {
        if (e->Kind != EnemyKind::Proto) continue;
        EXPECT_NEAR(e->Vel.Magnitude(), 20.0f, 1e-3f);
        EXPECT_FLOAT_EQ(e->SpawnLeft, 0.15f);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BlackHoleSwallow,
                         ::testing::Values(SwallowCase{1, false}, SwallowCase{13, false}, SwallowCase{14, true},
                                           SwallowCase{16, true}));

} // namespace
} // namespace Orvex::Game::Testing
