/*
 * Exercises a rectangular lattice of points joined by springs: pushing it with explosive,
 * implosive and directed forces, advancing it in fixed steps and drawing its lines. Forces do not
 * move points at once; they gather until an Update completes a step, so the tests apply forces
 * first and update after. Time short of a step is carried over and places the drawn points between
 * the last two steps. PlainGrid repeats the forces and the step one point at a time and must agree
 * with the batched grid, so the two have to be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BatchReader.h"
#include "game/SpringGrid.h"
#include "game/World.h"

using Orvex::Core::Rect;
using Orvex::Core::Vector2;
using Orvex::Core::Vector3;
using Orvex::Game::SpringGrid;

namespace {

std::vector<Vector3> Positions(const SpringGrid& g) {
    std::vector<Vector3> out;
    for (int i = 0; i < g.PointCount(); ++i) out.push_back(g.Position(i));
    return out;
}

SpringGrid ArenaGrid() { return SpringGrid(Orvex::Game::World::Arena.Min(), Orvex::Game::World::Arena.Max(), 1.5f); }

int MovedPoints(const SpringGrid& g) {
    int n = 0;
    for (int i = 0; i < g.PointCount(); ++i) n += g.Position(i) == g.RestPosition(i) ? 0 : 1;
    return n;
}

// Points are numbered row by row, so the remainder by the column count is the column and the
// quotient the row.
bool OnBorder(const SpringGrid& g, int i) {
    int c = i % g.Cols(), r = i / g.Cols();
    return c == 0 || r == 0 || c == g.Cols() - 1 || r == g.Rows() - 1;
}

} // namespace

TEST(SpringGrid, ArenaLatticeIs61By46WithTopRowBelowTheArenaEdge) {
    SpringGrid g = ArenaGrid();
    // The arena is 90 wide, which holds 60 gaps of 1.5 and so 61 columns. Its height of 68 holds
    // 45 whole gaps, so 46 rows, and the top row lies at -34 + 45 * 1.5 = 33.5, half a unit short
    // of the edge.
    EXPECT_EQ(g.Cols(), 61);
    EXPECT_EQ(g.Rows(), 46);
    ASSERT_EQ(g.PointCount(), 2806);
    EXPECT_EQ(g.Position(static_cast<int>(g.Index(0, 0))), Vector3(-45, -34, 0));
    EXPECT_FLOAT_EQ(g.Position(static_cast<int>(g.Index(60, 45))).x, 45.0f);
    EXPECT_FLOAT_EQ(g.Position(static_cast<int>(g.Index(60, 45))).y, 33.5f);
    EXPECT_FLOAT_EQ(g.Position(static_cast<int>(g.Index(7, 3))).x, -45 + 7 * 1.5f);  // row-major
    EXPECT_FLOAT_EQ(g.Position(static_cast<int>(g.Index(7, 3))).y, -34 + 3 * 1.5f);
}

TEST(SpringGrid, DegenerateExtentStillGivesAUsableLattice) {
    // No extent and no spacing: a column count worked out as extent over spacing would be 0 / 0,
    // so the constructor has to fall back to at least two rows and columns.
    SpringGrid g({0, 0}, {0, 0}, 0.0f);
    EXPECT_GE(g.Cols(), 2);
    EXPECT_GE(g.Rows(), 2);
    g.ExplosiveForce(5, {0, 0}, 10, 0);
    g.Update(0.1f);
    EXPECT_EQ(MovedPoints(g), 0);  // all border, so nothing moves
}

// The fixed step: whole frames are compared with single steps of exactly 1/60 s.
TEST(SpringGrid, FrameTimeIsSteppedInFixedStepsWithAtMostSixPerFrame) {
    auto kicked = [] {
        SpringGrid g = ArenaGrid();
        g.ExplosiveForce(40, {3, 2}, 9, 0);
        return g;
    };
    auto stepped = [&](int n) {
        SpringGrid g = kicked();
        for (int i = 0; i < n; ++i) g.Update(SpringGrid::StepLength);
        return g;
    };

    // Half a second is 30 steps long, but one call runs six. The time beyond them is dropped, not
    // carried, as the nearly empty Accum shows; otherwise one long frame would burden those after
    // it. The comparisons with five and seven steps rule out a count that is off by one.
    SpringGrid big = kicked();
    big.Update(0.5f);
    EXPECT_EQ(Positions(big), Positions(stepped(6)));
    EXPECT_NE(Positions(big), Positions(stepped(5)));
    EXPECT_NE(Positions(big), Positions(stepped(7)));
    EXPECT_LT(big.Accum(), 1e-6f);

    // 0.01 s is short of a step, so the kick waits and the time is carried. The second call brings
    // it to 0.02 s, enough for one step, and leaves about 0.0033 s.
    SpringGrid small = kicked();
    small.Update(0.01f);
    EXPECT_EQ(MovedPoints(small), 0);
    EXPECT_FLOAT_EQ(small.Accum(), 0.01f);
    small.Update(0.01f);
    EXPECT_EQ(Positions(small), Positions(stepped(1)));
    EXPECT_NEAR(small.Accum(), 0.02f - SpringGrid::StepLength, 1e-6f);
}

TEST(SpringGrid, BadFrameTimesNeitherStepNorPoisonTheCarriedTime) {
    SpringGrid g = ArenaGrid();
    g.ExplosiveForce(40, {0, 0}, 9, 0);
    // A NaN added to the carried time would stay there and spoil the later comparisons, and a
    // negative time would hold back later steps. Both are dropped, while the force waiting in the
    // grid survives for the good frame below.
    g.Update(std::nanf(""));
    g.Update(-1.0f);
    EXPECT_EQ(MovedPoints(g), 0);
    EXPECT_EQ(g.Accum(), 0.0f);
    g.Update(SpringGrid::StepLength);
    EXPECT_GT(MovedPoints(g), 0);
}

TEST(SpringGrid, ResetReturnsToRestButKeepsTheCarriedTime) {
    SpringGrid g = ArenaGrid();
    g.ExplosiveForce(40, {0, 0}, 9, 0);
    g.Update(0.05f);
    ASSERT_GT(MovedPoints(g), 0);
    float carried = g.Accum();
    // Without some carried time the comparison after Reset would prove nothing.
    ASSERT_GT(carried, 0.0f);
    g.Reset();
    EXPECT_EQ(MovedPoints(g), 0);
    EXPECT_EQ(g.Accum(), carried);
    for (int i = 0; i < g.PointCount(); ++i) EXPECT_EQ(g.Velocity(i), Vector3{});
    g.Update(SpringGrid::StepLength);  // no force left over from before the reset
    EXPECT_EQ(MovedPoints(g), 0);
}

TEST(SpringGrid, BorderPointsNeverMove) {
    SpringGrid g = ArenaGrid();
    for (int f = 0; f < 120; ++f) {
        g.ExplosiveForce(200, {-44, -33}, 20, -5);
        g.ImplosiveForce(200, {44, 33}, 20);
        g.DirectedForce({50, -50, 20}, {0, 33.5f}, 20);
        g.ExplosiveForce(-200, {44, -33}, 20, 5);
        g.Update(SpringGrid::StepLength);
    }
    int moved = 0;
    for (int i = 0; i < g.PointCount(); ++i) {
        if (OnBorder(g, i)) EXPECT_EQ(g.Position(i), g.RestPosition(i)) << i;
        else moved += g.Position(i) == g.RestPosition(i) ? 0 : 1;
    }
    // Shows that the forces did move the lattice; with forces that do nothing, the border check
    // would pass as well.
    EXPECT_GT(moved, 100);
}

// One step after a force, before springs have anything to transmit, only the points inside the
// force's radius can have moved; a force centred outside the arena still reaches in.
TEST(SpringGrid, ForcesTouchOnlyFreePointsWithinTheirRadius) {
    struct Case { const char* name; Vector2 at; float radius; bool expectMotion; };
    // The second force is centred 3 units left of the arena and reaches to x = -40, so the free
    // columns at -43.5, -42 and -40.5 can move. The third ends at x = -97 and meets no column.
    // Radius 0 moves nothing, since a distance has to be strictly less than the radius.
    const Case cases[] = {
        {"inside", {5, 5}, 4, true},
        {"outside left, reaching in", {-48, 0}, 8, true},
        {"outside, block empty", {-100, 0}, 3, false},
        {"zero radius", {0, 0}, 0, false},
    };
    for (const Case& k : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            SpringGrid g = ArenaGrid();
            if (kind == 0) g.ExplosiveForce(30, k.at, k.radius, 0);
            if (kind == 1) g.ImplosiveForce(30, k.at, k.radius);
            if (kind == 2) g.DirectedForce({3, 2, 1}, k.at, k.radius);
            g.Update(SpringGrid::StepLength);
            int moved = 0;
            for (int i = 0; i < g.PointCount(); ++i) {
                const Vector3& p = g.RestPosition(i);
                if (g.Position(i) == p) continue;
                ++moved;
                EXPECT_FALSE(OnBorder(g, i)) << k.name;
                EXPECT_LT(Vector2::Distance(p.XY(), k.at), k.radius) << k.name << " kind " << kind;
            }
            EXPECT_EQ(moved > 0, k.expectMotion) << k.name << " kind " << kind;
        }
    }
}

// A point kicked hard is held 3.2 units from rest in the plane and at +-10 in z, and the
// clamped velocity components are halved before the per-step 0.98 decay.
TEST(SpringGrid, FarPushesAreClampedAndTheirVelocityHalved) {
    for (float z : {50.0f, -50.0f}) {
        SpringGrid g = ArenaGrid();
        int i = g.Index(30, 20);
        Vector2 at = g.RestPosition(i).XY();
        // The radius of 0.1 catches this one point, at distance 0, where the force acts in full.
        // The x velocity becomes 100, the shift is cut to 3.2, and the velocity is halved to 50
        // and decays to 49. In z, 50 becomes 25 and then 24.5. The neighbours stay put because the
        // springs were unstretched when the step began.
        g.DirectedForce({100, 0, z}, at, 0.1f);
        g.Update(SpringGrid::StepLength);
        const Vector3& p = g.Position(i);
        const Vector3& v = g.Velocity(i);
        EXPECT_FLOAT_EQ(p.x, at.x + 3.2f);
        EXPECT_FLOAT_EQ(p.y, at.y);
        EXPECT_FLOAT_EQ(p.z, z > 0 ? 10.0f : -10.0f);
        EXPECT_FLOAT_EQ(v.x, 50 * 0.98f);
        EXPECT_FLOAT_EQ(v.z, z * 0.5f * 0.98f);
        EXPECT_EQ(MovedPoints(g), 1);
    }
}

TEST(SpringGrid, ExplosionsPushOutPullInAndLiftFromBelow) {
    // Lies off the lattice, so no point sits exactly at the centre, where there would be no
    // outward direction to test.
    const Vector2 at{0.7f, 0.4f};
    auto after = [&](float force, float z) {
        SpringGrid g = ArenaGrid();
        g.ExplosiveForce(force, at, 6, z);
        g.Update(SpringGrid::StepLength);
        return g;
    };
    auto radialOf = [&](const SpringGrid& g, size_t i) {
        Vector2 rest = g.RestPosition(i).XY(), now = g.Position(i).XY();
        // The part of the shift that points away from the centre: positive when pushed out,
        // negative when pulled in.
        return Vector2::Dot(now - rest, (rest - at).Normalized());
    };
    SpringGrid flat = after(20, 0), pull = after(-20, 0), below = after(20, -3);
    int checked = 0, lifted = 0;
    for (int i = 0; i < flat.PointCount(); ++i) {
        if (flat.Position(i) == flat.RestPosition(i)) continue;
        ++checked;
        EXPECT_EQ(flat.Position(i).z, 0.0f);
        EXPECT_GT(radialOf(flat, i), 0.0f);
        EXPECT_LT(radialOf(pull, i), 0.0f);
        // From 3 units below, the reach in the plane shrinks to sqrt(36 - 9).
        if (below.Position(i) == below.RestPosition(i)) continue;
        ++lifted;
        EXPECT_GT(below.Position(i).z, 0.0f);
    }
    EXPECT_GT(checked, 30);
    EXPECT_GT(lifted, 20);
}

TEST(SpringGrid, BlackHolePullsInAndLiftsMostNearItsCentre) {
    SpringGrid g = ArenaGrid();
    int centre = g.Index(30, 23);
    Vector2 at = g.RestPosition(centre).XY() + Vector2{0.2f, 0.1f};
    g.ImplosiveForce(10, at, 8);
    g.Update(SpringGrid::StepLength);
    // These points lie about 1.3 and 5.8 from the centre. The lift falls in a straight line to
    // zero at the radius of 8, so they get about 0.84 and 0.27 of the full lift.
    int near = g.Index(31, 23), far = g.Index(34, 23);
    EXPECT_GT(g.Position(near).z, g.Position(far).z);
    EXPECT_GT(g.Position(far).z, 0.0f);
    EXPECT_LT(g.Position(near).x, g.RestPosition(near).x);  // pulled towards the hole
}

// Springs that only pull and anchors that damp: a violently disturbed lattice settles back.
TEST(SpringGrid, DisturbedLatticeSettlesBackToRest) {
    SpringGrid g = ArenaGrid();
    for (int f = 0; f < 10; ++f) {
        g.ExplosiveForce(100, {-10, 5}, 12, 0);
        g.ImplosiveForce(100, {12, -8}, 10);
        g.Update(SpringGrid::StepLength);
    }
    auto maxShift = [&] {
        float m = 0;
        for (int i = 0; i < g.PointCount(); ++i)
            m = std::max(m, (g.Position(i) - g.RestPosition(i)).Magnitude());
        return m;
    };
    float early = maxShift();
    EXPECT_GT(early, 1.0f);
    for (int f = 0; f < 3000; ++f) g.Update(SpringGrid::StepLength);
    EXPECT_LT(maxShift(), 0.05f);
    // Checked separately because maxShift cannot see a NaN: std::max(m, NaN) compares false and
    // gives back m.
    for (const Vector3& p : Positions(g)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(SpringGrid, FullViewDrawsEveryRowAndColumnWithMajorLinesEveryFourth) {
    Orvex::Test::BatchFixture fx;
    SpringGrid g = ArenaGrid();
    const Orvex::Core::Color minor{0.1f, 0.2f, 0.3f, 1}, major{0.4f, 0.5f, 0.6f, 1};
    g.Draw(fx.Batch, Rect(-50, -40, 100, 80), {0, 0}, minor, major, 0.1f);
    auto lines = Orvex::Test::ReadLines(fx.Batch);
    ASSERT_EQ(lines.size(), static_cast<size_t>(46 * 60 + 61 * 45));
    int majors = 0;
    for (const auto& l : lines) {
        EXPECT_FALSE(l.Caps);
        bool horizontal = std::fabs(l.A.y - l.B.y) < 1e-4f;
        float across = horizontal ? l.A.y + 34 : l.A.x + 45;  // offset of the line from the lattice origin
        int index = static_cast<int>(std::lround(across / 1.5f));
        bool isMajor = index % 4 == 0;
        EXPECT_EQ(l.C, isMajor ? major : minor);
        EXPECT_NEAR(l.Width, isMajor ? 0.16f : 0.1f, 1e-5f);
        majors += isMajor;
    }
    EXPECT_EQ(majors, 12 * 60 + 16 * 45);  // rows 0,4..44 and columns 0,4..60
}

TEST(SpringGrid, DrawIsCulledToTheViewWithOnePointOfMargin) {
    Orvex::Test::BatchFixture fx;
    SpringGrid g = ArenaGrid();
    // View over points 10..14 in x (exactly on lattice lines) and 10..12 in y.
    g.Draw(fx.Batch, Rect(-45 + 15, -34 + 15, 6, 3), {0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, 0.1f);
    // One extra point on either side makes columns 9 to 15 and rows 9 to 13. That is 5 * 6 = 30
    // pieces along the rows and 7 * 4 = 28 along the columns, 58 lines.
    const int cols = 7, rows = 5;  // 9..15 and 9..13
    EXPECT_EQ(fx.Batch.Count(), rows * (cols - 1) + cols * (rows - 1));

    fx.Batch.Clear();
    g.Draw(fx.Batch, Rect(200, 200, 10, 10), {0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, 0.1f);
    EXPECT_EQ(fx.Batch.Count(), 0);
}

TEST(SpringGrid, RaisedPointsAreDrawnAwayFromTheCameraCentre) {
    Orvex::Test::BatchFixture fx;
    SpringGrid g = ArenaGrid();
    int i = g.Index(40, 30);
    Vector2 rest = g.RestPosition(i).XY();
    g.DirectedForce({0, 0, 5}, rest, 0.1f);
    g.Update(SpringGrid::StepLength);
    float z = g.Position(i).z;
    ASSERT_GT(z, 0.0f);
    g.Update(SpringGrid::StepLength / 2); // drawn halfway between rest and the raised step
    const Vector2 cam{2, 1};
    g.Draw(fx.Batch, Rect(-50, -40, 100, 80), cam, {1, 1, 1, 1}, {1, 1, 1, 1}, 0.1f);
    // The step raised the point to z = 5, and halfway it is drawn at 2.5, so its offset from the
    // camera grows by 1 + 0.02 * 2.5 = 1.05. At rest the point is at (15, 11), which is (13, 10)
    // from the camera, so it appears at (15.65, 11.5).
    Vector2 expected = cam + (rest - cam) * (1 + 0.02f * z / 2);
    bool found = false;
    for (const auto& l : Orvex::Test::ReadLines(fx.Batch))
        found = found || Vector2::Distance(l.A, expected) < 1e-4f;
    EXPECT_TRUE(found);
    EXPECT_GT(Vector2::Distance(expected, cam), Vector2::Distance(rest, cam));
}

namespace {

// The lattice walked point by point and spring by spring, the plain way: the batched step
// must give bit-identical results (the game's determinism rests on it).
struct PlainGrid {
    int cols, rows;
    float spacing = 1.5f;
    std::vector<Vector3> pos, vel, acc, rest;
    // An inverse mass of 0 marks a border point: forces skip it, springs add nothing to it and the
    // step leaves it in place. A free point has 1.
    std::vector<float> invMass, anchorK;

    // Takes the rest positions and zero velocities, so it matches a grid that has not been pushed
    // yet. Build it before the first force.
    explicit PlainGrid(const SpringGrid& g) : cols(g.Cols()), rows(g.Rows()) {
        for (int i = 0; i < g.PointCount(); ++i) {
            int c = i % cols, r = i / cols;
            bool border = c == 0 || r == 0 || c == cols - 1 || r == rows - 1;
            pos.push_back(g.RestPosition(i));
            rest.push_back(g.RestPosition(i));
            vel.emplace_back();
            acc.emplace_back();
            invMass.push_back(border ? 0.0f : 1.0f);
            // Free points where both row and column are multiples of three are tied to their rest
            // place more firmly: (3, 3) gets 0.004 and (4, 3) gets 0.0015.
            anchorK.push_back(border ? 0.0f : (r % 3 == 0 && c % 3 == 0 ? 0.004f : 0.0015f));
        }
    }
    // Only the block of lattice indices around the radius, judged by index, not by where the
    // points have been pushed to.
    bool InBlock(size_t i, Vector2 at, float radius) const {
        // 45 and 34 shift the origin to the lattice's lower left corner. For a centre at x = 5 and
        // radius 4, (1 + 45) / 1.5 = 30.67 and (9 + 45) / 1.5 = 36, so columns 30 to 36 belong to
        // the block.
        float c = static_cast<float>(i % static_cast<size_t>(cols)), r = static_cast<float>(i / static_cast<size_t>(cols));
        return c >= std::floor((at.x - radius + 45) / spacing) && c <= std::ceil((at.x + radius + 45) / spacing) &&
               r >= std::floor((at.y - radius + 34) / spacing) && r <= std::ceil((at.y + radius + 34) / spacing);
    }
    void Explode(float force, Vector2 at, float radius, float z) {
        for (size_t i = 0; i < pos.size(); ++i) {
            if (invMass[i] == 0 || !InBlock(i, at, radius)) continue;
            Vector3 o{pos[i].x - at.x, pos[i].y - at.y, pos[i].z - z};
            float d2 = o.SqrMagnitude();
            if (!(d2 < radius * radius)) continue;
            // The force acts in full until the distance left to the edge is less than
            // ExplosionTaper times the radius. From there t falls to 0, and the curve on the next
            // line starts and ends without a slope, so no crease forms: t = 0.25 gives about
            // 0.156.
            float t = std::min(1.0f, (radius - std::sqrt(d2)) / (SpringGrid::ExplosionTaper * radius));
            float fade = t * t * (3 - 2 * t);
            float k = force * 0.08f / (1.0f + 0.15f * d2) * fade;
            // The offset is not normalised, so the push is zero at the centre itself and grows
            // before it falls off. A negative force turns it into a pull. Grouping the factors
            // differently could change the last bit.
            acc[i] = acc[i] + o * k * invMass[i];
            // Takes away up to 30 % of the present velocity at once, before the step adds the new
            // acceleration.
            vel[i] = vel[i] * (1 - 0.3f * fade);
        }
    }
    void Direct(Vector3 force, Vector2 at, float radius) {
        for (size_t i = 0; i < pos.size(); ++i) {
            if (invMass[i] == 0 || !InBlock(i, at, radius)) continue;
            float dx = pos[i].x - at.x, dy = pos[i].y - at.y, d2 = dx * dx + dy * dy;
            if (!(d2 < radius * radius)) continue;
            acc[i] = acc[i] + force * (1.0f / (1.0f + 0.6f * std::sqrt(d2))) * invMass[i];
        }
    }
    void Implode(float force, Vector2 at, float radius) {
        for (size_t i = 0; i < pos.size(); ++i) {
            if (invMass[i] == 0 || !InBlock(i, at, radius)) continue;
            float gx = at.x - pos[i].x, gy = at.y - pos[i].y, d2 = gx * gx + gy * gy;
            if (!(d2 < radius * radius)) continue;
            float k = force * 0.02f / (1.0f + 0.05f * d2) * invMass[i];
            // Lift depends on the distance in the plane alone: full at the centre, half at half
            // the radius. It goes towards +z for a positive force.
            const float lift = force * 0.06f * (1.0f - std::sqrt(d2) / radius) * invMass[i];
            acc[i] = acc[i] + Vector3{gx * k, gy * k, lift};
            vel[i] = vel[i] * 0.8f;
        }
    }
    void Spring(size_t a, size_t b) {
        Vector3 d = pos[a] - pos[b];
        float len = d.Magnitude();
        // A spring does not push: at or below its rest length it does nothing, which also keeps
        // the divisions by len away from zero. At length 2 the pull is 0.5 * 0.28 = 0.14, less the
        // damping from the ends' relative velocity.
        if (len <= spacing) return;
        float s = (len - spacing) * 0.28f;
        Vector3 f = Vector3{d.x / len, d.y / len, d.z / len} * s - (vel[b] - vel[a]) * 0.06f;
        acc[a] = acc[a] - f * invMass[a];
        acc[b] = acc[b] + f * invMass[b];
    }
    void Step() {
        size_t c = static_cast<size_t>(cols);
        // Positions and velocities stay fixed during this pass, so the springs see the lattice as
        // it was before the step. The order, right spring, upper spring, then anchor, still
        // counts, because float sums depend on the order of their terms.
        for (size_t i = 0; i < pos.size(); ++i) {
            if (i % c + 1 < c) Spring(i, i + 1);
            if (i / c + 1 < static_cast<size_t>(rows)) Spring(i, i + c);
            if (anchorK[i] > 0) acc[i] = acc[i] + ((rest[i] - pos[i]) * anchorK[i] - vel[i] * 0.02f);
        }
        for (size_t i = 0; i < pos.size(); ++i) {
            if (invMass[i] == 0) {
                acc[i] = {};
                continue;
            }
            // Velocity is in units per step, so no time factor appears. The position uses the
            // velocity just updated.
            vel[i] = vel[i] + acc[i];
            pos[i] = pos[i] + vel[i];
            acc[i] = {};
            float ex = pos[i].x - rest[i].x, ey = pos[i].y - rest[i].y, e2 = ex * ex + ey * ey;
            // The limit is a shade over 3.2 squared, 10.24, so a point resting on the limit is not
            // clamped again for a rounding error. Beyond it the point is pulled back along its own
            // direction, keeping the angle.
            if (e2 > 10.240001f) {
                float e = std::sqrt(e2);
                pos[i].x = rest[i].x + 3.2f * ex / e;
                pos[i].y = rest[i].y + 3.2f * ey / e;
                vel[i].x *= 0.5f;
                vel[i].y *= 0.5f;
            }
            if (pos[i].z > 10) {
                pos[i].z = 10;
                vel[i].z *= 0.5f;
            } else if (pos[i].z < -10) {
                pos[i].z = -10;
                vel[i].z *= 0.5f;
            }
            // Speeds under 0.001 per step become zero, so the lattice can come to a real stop
            // instead of creeping on. This is tested before the decay.
            if (vel[i].SqrMagnitude() < 1e-6f) vel[i] = {};
            vel[i] = vel[i] * 0.98f;
        }
    }
};

// Points whose position or velocity differs from the plain walk's.
int PointsDiffering(const SpringGrid& g, const PlainGrid& plain) {
    int differing = 0;
    for (int i = 0; i < g.PointCount(); ++i) {
        // Velocity is compared as well, since a difference there may not have reached the position
        // yet.
        differing += !(g.Position(i) == plain.pos[static_cast<size_t>(i)]) ||
                     !(g.Velocity(i) == plain.vel[static_cast<size_t>(i)]);
    }
    return differing;
}

} // namespace

TEST(SpringGrid, BatchedStepEqualsThePlainPointByPointWalk) {
    SpringGrid g = ArenaGrid();
    PlainGrid plain(g);
    for (int f = 0; f < 240; ++f) {
        // Forces act in the first six steps of each 40, and the other 34 leave the springs and
        // anchors to work alone. Pushes of 90 and pulls of 60 take turns, and the remainders by 37
        // and 29 move the centre about.
        if (f % 40 < 6) {
            Vector2 at{-30.0f + 1.7f * static_cast<float>(f % 37), 20.0f - 1.3f * static_cast<float>(f % 29)};
            float force = f % 80 < 40 ? 90.0f : -60.0f;
            float z = f % 3 == 0 ? -4.0f : 0.0f;
            g.ExplosiveForce(force, at, 11, z);
            plain.Explode(force, at, 11, z);
        }
        g.Update(SpringGrid::StepLength);
        plain.Step();
    }
    EXPECT_EQ(PointsDiffering(g, plain), 0);
    EXPECT_GT(MovedPoints(g), 1000);
}

// Every kind of force, four points at a time, against the plain walk: at the lattice's edges and
// corners (where a group of four runs past the block), with radii small and large (one past every
// edge), after a long pull has drawn points from beyond each block to within its radius.
TEST(SpringGrid, EveryForceEqualsThePlainPointByPointWalk) {
    SpringGrid g = ArenaGrid();
    PlainGrid plain(g);
    const Vector2 spots[] = {{0, 0},     {44.5f, 0},   {-44.9f, 33.5f}, {43.7f, -33.9f}, {-42.6f, -1.2f},
                             {12.3f, 33.1f}, {7.7f, -7.1f}, {45.2f, 34.3f}, {-45.5f, 2}};
    const float radii[] = {0.4f, 2, 2.9f, 5.3f, 16, 60}; // the last over the whole lattice
    int f = 0;
    for (const Vector2 at : spots) {
        for (int k = 0; k < 30; ++k) {
            // Thirty steps of steady pull bring points far enough from their rest places that
            // choosing by index and choosing by present position give different sets.
            g.ImplosiveForce(40, at, 9);
            plain.Implode(40, at, 9);
            g.Update(SpringGrid::StepLength);
            plain.Step();
        }
        for (const float radius : radii) {
            ++f;
            const Vector3 push{0.9f * static_cast<float>(f % 5) - 2, 1.1f - 0.3f * static_cast<float>(f % 7),
                               f % 3 == 0 ? 0.0f : 0.5f};
            // Three forces with shifted centres pile up before a single step. Both grids must get
            // them in the same order, since implosions and explosions also scale the velocity and
            // the roundings would differ. The counter f runs on across the spots, so the strengths
            // change from spot to spot.
            g.DirectedForce(push, at, radius);
            plain.Direct(push, at, radius);
            g.ImplosiveForce(2.2f + static_cast<float>(f % 4), at + Vector2{1.3f, -0.7f}, radius);
            plain.Implode(2.2f + static_cast<float>(f % 4), at + Vector2{1.3f, -0.7f}, radius);
            g.ExplosiveForce(f % 2 ? 40.0f : -25.0f, at - Vector2{0.8f, 0.4f}, radius, f % 3 == 1 ? -4.0f : 0.0f);
            plain.Explode(f % 2 ? 40.0f : -25.0f, at - Vector2{0.8f, 0.4f}, radius, f % 3 == 1 ? -4.0f : 0.0f);
            g.Update(SpringGrid::StepLength);
            plain.Step();
        }
    }
    EXPECT_EQ(PointsDiffering(g, plain), 0);
    EXPECT_GT(MovedPoints(g), 1000);
}

// The bomb and the lost ship push the lattice hard over a wide radius. Where the push
// ends, neighbouring points must move by nearly the same amount, or a crease shows.
TEST(SpringGrid, ExplosionsFadeOutAtTheirEdgeWithoutACrease) {
    struct Case {
        const char* name;
        float force, radius, z;
        Vector2 at;
    };
    const Case cases[] = {{"ship lost", 12, 40, -6, {0, 0.5f}}, {"bomb", 14, 50, -6, {20, 0.5f}}};
    for (const Case& k : cases) {
        SpringGrid g = ArenaGrid();
        g.ExplosiveForce(k.force, k.at, k.radius, k.z);
        g.Update(SpringGrid::StepLength);
        // Along the row through the centre, towards -x, where the edge lies inside the arena.
        const int row = g.Index(0, 23) / g.Cols();
        auto shift = [&](int c) {
            int i = g.Index(c, row);
            return Vector2::Distance(g.Position(i).XY(), g.RestPosition(i).XY());
        };
        float peak = 0, edgeJump = 0;
        for (int c = 1; c + 2 < g.Cols(); ++c) {
            peak = std::max(peak, shift(c));
            float x0 = g.RestPosition(g.Index(c, row)).x, x1 = g.RestPosition(g.Index(c + 1, row)).x;
            // The pair of neighbours either side of the radius (within a step of it).
            const float near = k.radius - 2 * g.Spacing(), far = k.radius + 2 * g.Spacing();
            // With the blast 6 units below, the edge in the plane lies at sqrt(40 * 40 - 36) =
            // 39.5 and sqrt(50 * 50 - 36) = 49.6. Both fall inside this window of 3 units either
            // side of the radius.
            if (std::abs(k.at.x - x0) >= near && std::abs(k.at.x - x1) <= far)
                edgeJump = std::max(edgeJump, std::abs(shift(c) - shift(c + 1)));
        }
        ASSERT_GT(peak, 0.1f) << k.name;
        // Cut off hard, the step there was a third of the peak.
        EXPECT_LT(edgeJump, 0.05f * peak) << k.name << ": a step of " << edgeJump << " at the edge";
        // Near its centre the push is as strong as ever.
        EXPECT_GT(shift(static_cast<int>(std::lround((k.at.x - 6 + 45) / 1.5f))), 0.9f * peak) << k.name;
    }
}

TEST(SpringGrid, DrawingFollowsTheStepsSmoothlyAndScalesDisplacement) {
    SpringGrid g = ArenaGrid();
    int i = g.Index(30, 20);
    Vector3 rest = g.RestPosition(i);
    g.DirectedForce({1, 0, 2}, rest.XY(), 0.1f);
    g.Update(SpringGrid::StepLength);
    Vector3 before = g.PreviousPosition(i), after = g.Position(i);
    ASSERT_EQ(before, rest);
    ASSERT_GT(after.x, rest.x);
    struct Case {
        float carried, scale;
    };
    // The previous position is the rest position, so the drawn shift is the step's shift times the
    // carried share times the scale. With 0.75 and 0.25, the shift of 1 in x is drawn as 0.1875
    // and the height of 2 as 0.375. Scale 0 draws the point at rest.
    for (Case k : {Case{0, 1}, Case{0.25f, 1}, Case{0.75f, 1}, Case{0.75f, 0.25f}, Case{0.5f, 0}}) {
        SpringGrid h = g;
        h.Update(k.carried * SpringGrid::StepLength);
        Vector3 d = h.DrawnPosition(i, k.scale);
        float t = h.Accum() / SpringGrid::StepLength;
        EXPECT_NEAR(t, k.carried, 1e-4f);
        EXPECT_NEAR(d.x, rest.x + (after.x - rest.x) * t * k.scale, 1e-5f);
        EXPECT_NEAR(d.z, after.z * t * k.scale, 1e-5f);
        EXPECT_EQ(h.Position(i), after) << "drawing between steps moves nothing";
    }
    // Drawn with the default scale, the batch shows the interpolated point.
    Orvex::Test::BatchFixture fx;
    SpringGrid h = g;
    h.Update(0.5f * SpringGrid::StepLength);
    h.Draw(fx.Batch, Rect(-50, -40, 100, 80), {0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, 0.1f, 0.5f);
    Vector3 d = h.DrawnPosition(i, 0.5f);
    // With the camera at the origin, half a step at scale 0.5 gives a height of 0.5 and a factor
    // of 1.01, so the point at (0.25, -4) is drawn at (0.2525, -4.04).
    Vector2 expected = Vector2(d.x, d.y) * (1 + 0.02f * d.z);
    bool found = false;
    for (const auto& l : Orvex::Test::ReadLines(fx.Batch)) found = found || Vector2::Distance(l.A, expected) < 1e-4f;
    EXPECT_TRUE(found);
    h.Reset();
    // Half a step of time is still carried after Reset, so the previous position must be reset
    // along with the present one, or the point would be drawn between its old place and rest.
    EXPECT_EQ(h.DrawnPosition(i), rest) << "Reset leaves nothing to draw between";
}
