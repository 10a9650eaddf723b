/*
 * Checks a fixed-capacity pool of sparks through adding, bursting, ageing and moving, and drawing
 * streaks into a line batch. Small cases state the rules with hand-worked numbers; larger ones run
 * the pool beside a plain spark-by-spark version of the same arithmetic and compare bit by bit.
 * The pool draws from a generator the test also holds, so comparing generator states shows how
 * many values a call used. A change to the order of draws or of floating-point operations in the
 * pool therefore has to be repeated in the plain versions here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "BatchReader.h"
#include "game/Particles.h"
#include "core/PortableMath.h"
#include "game/World.h"

using Orvex::Core::Color;
using Orvex::Core::Rect;
using Orvex::Core::Rng;
using Orvex::Core::Vector2;
using Orvex::Game::Particles;
using Orvex::Game::World;

namespace {

const Rect Arena = World::Arena;

// Steps its own copy of the earlier generator until the states match, leaving the caller's alone.
// Equal states give 0; a state not met within 10000 draws gives -1, which no expected count
// equals.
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

    // A copy makes the same draw ahead of the pool: a full pool takes exactly one NextUInt, and
    // its remainder by the capacity is the slot to overwrite. Drawing from rng itself here would
    // shift the pool's choice.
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

// With no slots there is nothing to overwrite either. The remainder rule for a full pool would
// divide by zero at capacity 0, so the spark has to be dropped before that.
TEST(Particles, ZeroCapacityPoolDropsEverything) {
    Rng rng(1);
    Particles pool(0, rng);
    pool.Add({}, {}, {}, 1, 1, 1);
    pool.Burst({}, {1, 1, 1, 1}, 5, 10, 1, 0.1f);
    EXPECT_EQ(pool.Count(), 0);
    pool.Update(0.1f, Arena, nullptr);
}

// A spark costs three values for its speed, one for the angle and one for its life; a second
// colour adds one for the mix. So 40 sparks use 200 or 240 draws, and an empty burst none.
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
        // Limits of the speed factor, with the random values all 0 or all 1: 0.25 + 0.75 + 0.25 =
        // 1.25 for one colour, 0.2 + 0.8 + 0.2 = 1.2 for two. At speed 20 that is 5 to 25 and 4 to
        // 24.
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
                // A factor of 0.4 gives red 0.6 and alpha 0.8. Red and alpha agreeing with blue
                // shows that one draw mixes the whole colour, not one per channel.
                float t = p.color.b;  // b goes 0 -> 1, so it is the mix factor itself
                EXPECT_NEAR(p.color.r, 1 - t, 1e-6f);
                EXPECT_NEAR(p.color.a, 1 - 0.5f * t, 1e-6f);
            } else {
                EXPECT_EQ(p.color, a);
            }
        }
    }
}

// A burst spark by spark: its draws, its direction, then one Add.
void PlainBurst(Particles& pool, Rng& rng, Vector2 pos, Color a, const Color* b, int n, float speed, float life,
                float width, bool big) {
    // A spark is finished, including its Add, before the next begins: in a full pool Add itself
    // draws a value to choose a slot, and that draw must fall between two sparks' own values.
    for (int j = 0; j < n; ++j) {
        const float u1 = rng.Value(), u2 = rng.Value(), u3 = rng.Value();
        const float angle = rng.Angle();
        Color c = a;
        // The product of two values favours slow sparks and the third spreads them: three values
        // of 0.5 give 0.25 + 0.1875 + 0.125 = 0.5625 of the speed.
        float s = (0.25f + 0.75f * u1 * u2 + 0.25f * u3) * speed;
        if (b) {
            // The mix is drawn after the angle and before the life value. Elsewhere the count
            // would stay right, but the values would go to other uses.
            c = a + (*b - a) * rng.Value();
            s = (0.2f + 0.8f * u1 * u2 + 0.2f * u3) * speed;
        }
        const float w = rng.Value();
        const Orvex::Core::SineCosine sc = Orvex::Core::SinCos(angle);
        pool.Add(pos, Vector2{sc.Cos, sc.Sin} * s, c, (0.6f + 0.5f * w) * life, width, 0.96f, b && big);
    }
}

TEST(Particles, BurstsLeaveThePoolAndSourceAsSparkBySparkAddsWould) {
    // Pools that fill up in the middle of a burst, tiny ones where one group of four overwrites
    // the same spark twice, and bursts of every length around the groups of four.
    const Color a{1, 0.5f, 0, 1}, b{0, 0.25f, 1, 0.5f};
    // Capacity 37 fills during the burst of nine: the earlier bursts add 30, so seven sparks find
    // free slots and two overwrite. Capacity 10 is exactly full after the burst of four.
    for (int capacity : {0, 1, 3, 10, 37}) {
        for (bool twoColours : {false, true}) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << (twoColours ? ", two colours" : ""));
            Rng fastRng(99), plainRng(99);
            Particles fast(capacity, fastRng), plain(capacity, plainRng);
            for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 36}) {
                const Vector2 pos{0.5f * n, -1.0f * n};
                if (twoColours) fast.Burst(pos, a, b, n, 20, 0.5f, 0.12f, n % 2 == 1);
                else fast.Burst(pos, a, n, 20, 0.5f, 0.12f);
                PlainBurst(plain, plainRng, pos, a, twoColours ? &b : nullptr, n, 20, 0.5f, 0.12f, n % 2 == 1);
                ASSERT_EQ(fastRng.State(), plainRng.State()) << "after a burst of " << n;
                ASSERT_EQ(fast.Count(), plain.Count());
                // Goes through the whole capacity, not just the live count, so a group write that
                // spilled into unused slots would show.
                for (int i = 0; i < capacity; ++i) {
                    const Particles::P &p = fast.Items()[size_t(i)], &q = plain.Items()[size_t(i)];
                    const auto bits = [](const Particles::P& x) {
                        // Compared as raw bits, since float equality would let 0 and -0 pass as
                        // the same. The fields are copied out one by one to keep any padding in
                        // the struct out of the comparison.
                        const float f[] = {x.pos.x,   x.pos.y,   x.vel.x, x.vel.y,    x.color.r, x.color.g,
                                           x.color.b, x.color.a, x.life,  x.maxLife, x.width,   x.drag};
                        std::vector<uint32_t> u(std::size(f));
                        std::memcpy(u.data(), f, sizeof f);
                        u.push_back(x.big);
                        return u;
                    };
                    ASSERT_EQ(bits(p), bits(q)) << "spark " << i << " after a burst of " << n;
                }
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
    // Slot 0 expires, takes the spark from slot 3 and is looked at again, so that spark ages to
    // 0.9 and rises to y = 1. Slot 1 moves from x = 1 to 2. Slot 2 is the last by then and is
    // simply dropped.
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
    // 0.05 s is three sixtieths, so a drag of 0.9 leaves 0.729 of the velocity: 7.29 and -3.645.
    // The tolerance is there because std::pow may round differently from the pool's power
    // function.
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
    // Sampled before the update, while the spark is still at the origin, because the pull is taken
    // where the spark stands before it moves.
    Vector2 g = world.GravityAt({0, 0});
    ASSERT_GT(g.x, 0.0f);
    pool.Update(0.05f, World::Arena, world.Gravity());
    // The pull is scaled by the time step and by 1.2, and drag 1 takes nothing off. The position
    // then moves by this new velocity, so the step length appears twice in its formula.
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

    // The field was built before this flag changes, so At has to read the enemy's present state,
    // not values noted at construction.
    hole.Dead = true;  // dead holes pull nothing, as asleep ones
    EXPECT_TRUE(field.At({0, 0}).IsZero());
}

TEST(Particles, WallsPutParticlesBackOnTheEdgeMovingInwards) {
    struct Case { Vector2 pos, vel, wantPos, wantVel; };
    // In the first case 44.9 + 10 * 0.1 = 45.9 is past the wall: x is set to 45, not reflected by
    // the overshoot, and y moves on to 0.3. In the second the spark is still outside at 45.9;
    // forcing the inward sign keeps -1, where a plain sign flip would send it out again.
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
    // The rectangle is much larger than the arena so that the fast spark, going from y = -50 to
    // 50, meets no wall. The spark added afterwards keeps its full life.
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
    // The fade is the share of life left times 1.6, cut at 1: here 0.5 * 1.6 = 0.8. A spark thus
    // keeps its full colour until 62.5 % of its life is left.
    EXPECT_NEAR(lines[0].C.r, 0.8f, 1e-5f);
    EXPECT_NEAR(lines[0].C.g, 0.4f, 1e-5f);
    EXPECT_NEAR(lines[0].C.a, 0.6f, 1e-6f);
    EXPECT_NEAR(lines[0].Width, 0.15f, 1e-5f);
    // Speed 100 would give 100 * 0.035 = 3.5, which is cut to 1.4 before the resting length of
    // 0.08 is added.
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
    // The head alone decides: this resting spark has its tail at -0.08, outside the view, and is
    // drawn all the same.
    EXPECT_NEAR(lines[0].B.x, 0, 1e-5f);
    EXPECT_NEAR(lines[1].B.x, 5, 1e-5f);
}

namespace {

// Sparks that try the fast paths' corners: on a hole, exactly at its reach, NaN and infinite
// positions, at rest, beyond the walls, big and not, and many of them in no order.
// `dying` of them (a share) have less than a step to live.
void FillAwkwardSparks(Particles& pool, Rng& draw, int n, Vector2 hole, float dying = 0) {
    const float nan = std::nanf(""), inf = INFINITY;
    const Vector2 odd[] = {hole, hole + Vector2{Orvex::Game::GravityField::Reach, 0}, {nan, 0}, {0, inf},
                           {-inf, nan}, {60, -40}, hole + Vector2{0.005f, 0}, {0, 0}};
    for (int i = 0; i < n; ++i) {
        const Vector2 pos = i < 8 ? odd[i] : Vector2{draw.Range(-50.0f, 50.0f), draw.Range(-38.0f, 38.0f)};
        const Vector2 vel = i % 5 == 0 ? Vector2{} : Vector2{draw.Range(-90.0f, 90.0f), draw.Range(-90.0f, 90.0f)};
        const float drag = i % 3 == 0 ? 0.96f : (i % 3 == 1 ? 0.985f : 1.0f);
        // 0.01 is less than the 1/60 s step, so such a spark expires in the first update. With
        // dying at 0 the check is cut short and draws no value.
        const float life = dying > 0 && draw.Value() < dying ? 0.01f : draw.Range(0.01f, 2.0f);
        pool.Add(pos, vel, {draw.Value(), draw.Value(), draw.Value(), draw.Value()}, life, 0.12f, drag, i % 4 == 1);
    }
}

// Lets a NaN match an identical NaN and tells 0 from -0; == would do the opposite in both cases.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// The four-at-a-time step against the field's own spark-by-spark arithmetic, bit for bit.
TEST(Particles, UpdateMovesEachSparkExactlyAsTheFieldSaysSparkBySpark) {
    // Runs of many deaths, where the last sparks keep moving into the places of the dead.
    struct Case { int sparks, holes; bool field; float dying = 0; };
    const Case cases[] = {{0, 1, true},    {1, 0, true},     {3, 1, true},           {9, 4, true},
                          {300, 4, true},  {700, 3, true},   {257, 16, true},        {40, 17, true},
                          {130, 2, false}, {900, 4, true, 0.5f}, {600, 0, false, 0.9f}, {300, 17, true, 0.3f}};
    for (const Case& c : cases) {
        Rng draw(77);
        std::vector<Orvex::Game::Enemy> holes(static_cast<size_t>(c.holes));
        std::vector<const Orvex::Game::Enemy*> list;
        for (size_t h = 0; h < holes.size(); ++h) {
            holes[h].Kind = Orvex::Game::EnemyKind::BlackHole;
            holes[h].Pos = {draw.Range(-40.0f, 40.0f), draw.Range(-30.0f, 30.0f)};
            holes[h].Active = h != 1;  // one asleep among them
            holes[h].Absorbed = static_cast<int>(h);
            list.push_back(&holes[h]);
        }
        const Orvex::Game::GravityField field{list};
        Rng rng(5);
        Particles pool(1000, rng);
        FillAwkwardSparks(pool, draw, c.sparks, c.holes > 0 ? holes[0].Pos : Vector2{}, c.dying);
        const float dt = 1.0f / 60.0f;
        Particles before = pool;
        pool.Update(dt, Arena, c.field ? &field : nullptr);
        // What a spark's step is: age (the dead leave, the last takes their place), pull, drag, move, bounce.
        std::vector<Particles::P> want;
        std::vector<Particles::P> live(before.Items().begin(), before.Items().begin() + before.Count());
        // The index stays put after a removal, because the spark moved in from the back has not
        // been aged yet and may be expiring too.
        for (size_t i = 0; i < live.size();) {
            live[i].life -= dt;
            if (live[i].life <= 0) {
                live[i] = live.back();
                live.pop_back();
                continue;
            }
            ++i;
        }
        for (Particles::P p : live) {
            // The pull comes first, the position then uses the velocity before drag, and the
            // dragged velocity is stored for the next step. Another order, or std::pow in place of
            // Pow, could change the last bits.
            Vector2 v = p.vel;
            if (c.field) v += field.At(p.pos) * dt * 1.2f;
            p.vel = v * Orvex::Core::Pow(p.drag, dt * 60.0f);
            p.pos += v * dt;
            // The tuples hold references, so the assignments reach p itself. An infinite position
            // is put back on the wall it lies beyond; NaN fails both comparisons and stays, and
            // the pool has to match that.
            for (auto [pos, vel, lo, hi] : {std::tuple<float&, float&, float, float>{p.pos.x, p.vel.x, Arena.XMin(), Arena.XMax()},
                                            {p.pos.y, p.vel.y, Arena.YMin(), Arena.YMax()}}) {
                if (pos < lo) pos = lo, vel = std::fabs(vel);
                else if (pos > hi) pos = hi, vel = -std::fabs(vel);
            }
            want.push_back(p);
        }
        ASSERT_EQ(pool.Count(), static_cast<int>(want.size())) << c.sparks << " sparks, " << c.holes << " holes";
        for (size_t i = 0; i < want.size(); ++i) {
            const Particles::P& got = pool.Items()[i];
            const bool same = SameBits(got.pos.x, want[i].pos.x) && SameBits(got.pos.y, want[i].pos.y) &&
                              SameBits(got.vel.x, want[i].vel.x) && SameBits(got.vel.y, want[i].vel.y) &&
                              SameBits(got.life, want[i].life);
            EXPECT_TRUE(same) << c.sparks << " sparks, " << c.holes << " holes: spark " << i << " at (" << got.pos.x
                              << ", " << got.pos.y << ") wanted (" << want[i].pos.x << ", " << want[i].pos.y << ")";
        }
    }
}

// The four-at-a-time streaks against one Line per visible spark, vertex for vertex.
TEST(Particles, DrawWritesExactlyTheLinesOfEachVisibleSparkInOrder) {
    for (int n : {0, 1, 3, 4, 7, 64, 65, 131}) {
        Rng draw(11), rng(5);
        Particles pool(200, rng);
        FillAwkwardSparks(pool, draw, n, {10, 10});
        const Rect view(-40, -30, 80, 60);
        // The pool is not updated here, so the sparks are at full life and the fade is 1: ordinary
        // ones get 0.7, big ones 0.7 * 0.4 = 0.28.
        const float brightness = 0.7f, big = 0.4f;
        Orvex::Test::BatchFixture got, want;
        pool.Draw(got.Batch, view, brightness, big);
        for (int i = 0; i < pool.Count(); ++i) {
            const Particles::P& p = pool.Items()[static_cast<size_t>(i)];
            // Written as the negation of being inside, so that a NaN position, for which the
            // comparisons are false, is skipped too.
            if (!(p.pos.x >= view.XMin() && p.pos.x < view.XMax() && p.pos.y >= view.YMin() && p.pos.y < view.YMax()))
                continue;
            const float q = p.vel.Magnitude();
            // A spark at rest has no direction and would divide by zero, so its streak is laid
            // along +x.
            const Vector2 d = q > 0.001f ? p.vel * (1.0f / q) : Vector2{1, 0};
            const float len = std::min(q * 0.035f, 1.4f) + 0.08f;
            const float f = p.life / p.maxLife;
            const float k = std::min(f * 1.6f, 1.0f) * (p.big ? brightness * big : brightness);
            want.Batch.Line(p.pos - d * len, p.pos, {p.color.r * k, p.color.g * k, p.color.b * k, p.color.a},
                            p.width * (0.5f + 0.5f * f), true);
        }
        ASSERT_EQ(got.Batch.Count(), want.Batch.Count()) << n << " sparks";
        const auto a = got.Batch.Vertices(), b = want.Batch.Vertices();
        // An empty batch may give a null pointer, which memcmp must not be handed even for zero
        // bytes.
        if (!a.empty()) {
            EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size_bytes()), 0) << n << " sparks";
        }
    }
}
