/*
 * Checks LineBatch on a headless graphics device by reading back the vertices it writes. Lines,
 * shapes, circles, arcs and rectangles all end up as quads of four vertices in one mesh, which
 * Submit uploads and queues as a single draw. The first tests pin the numbers down by hand:
 * corners, uv values, counts, and what a full, submitted or disposed batch does. The later ones
 * take Line, or a batch with nothing remembered, as the reference and demand the same quads from
 * the grouped, gathered and remembered paths. After Submit a batch drops further lines until
 * Clear, and its Vertices come back empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/MathX.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "RenderTestUtil.h"

using Orvex::Core::Color;
using Orvex::Core::Vector2;
using Orvex::Core::Vector4;
using Orvex::Platform::Camera;
using Orvex::Platform::Headless::HeadlessGraphics;
using Orvex::Render::LineBatch;
using Orvex::Render::TestUtil::CappedSegment;

namespace {

constexpr Color White{1, 1, 1, 1};
constexpr float Eps = 1e-4f;

void ExpectNear(Vector2 got, Vector2 want, float eps = Eps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

// Members are initialised in the order they are declared, so gfx has to stand before material,
// whose initialiser calls it. The camera lives here because a queued draw keeps its address, not a
// copy.
struct BatchFixture : ::testing::Test {
    HeadlessGraphics gfx;
    Orvex::Platform::MaterialId material = gfx.CreateMaterial("OrvexLine");
    Camera cam;
};

} // namespace

TEST_F(BatchFixture, ConstructionCreatesMeshWithQuadIndexPatternOnce) {
    LineBatch batch(gfx, material, 3);
    auto* mesh = gfx.Find(batch.Mesh());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Name, "LineBatch");
    // Four vertices for each of the three lines of capacity.
    EXPECT_EQ(mesh->VertexCapacity, 12);
    // Eleven floats of four bytes: three for the position, then two groups of four for uv and
    // colour. That puts the later attributes at 3 * 4 = 12 and 12 + 4 * 4 = 28.
    EXPECT_EQ(mesh->Layout.Stride, 44);
    EXPECT_EQ(mesh->Layout.Attributes[0].Components, 3);
    EXPECT_EQ(mesh->Layout.Attributes[1].Offset, 12);
    EXPECT_EQ(mesh->Layout.Attributes[2].Offset, 28);
    // Quad k uses vertices 4k to 4k + 3, as two triangles that share the diagonal from its first
    // to its third corner. The pattern does not depend on what is drawn, so it can be filled in
    // once, at construction.
    const std::vector<uint32_t> want{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    EXPECT_EQ(mesh->Indices, want);
    EXPECT_EQ(mesh->Uploads, 0);
    EXPECT_EQ(batch.Capacity(), 3);
    EXPECT_EQ(batch.Count(), 0);
}

// The worked example: (0,0)→(10,0), width 0.5, Glow 4, so h = 1.
TEST_F(BatchFixture, LineCornersAndUvMatchWorkedExample) {
    // Corners run start right, start left, end left, end right, as seen looking along the line.
    // Caps lengthen the quad by h at both ends, so x goes from -1 to 11 instead of 0 to 10, and
    // uv.x follows it, measured from the line's start.
    struct Case {
        bool caps;
        Vector2 corners[4];
        float uvx[4];
    } cases[] = {
        {true, {{-1, -1}, {-1, 1}, {11, 1}, {11, -1}}, {-1, -1, 11, 11}},
        {false, {{0, -1}, {0, 1}, {10, 1}, {10, -1}}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps ? "caps" : "no caps");
        LineBatch batch(gfx, material, 4);
        batch.Line({0, 0}, {10, 0}, White, 0.5f, c.caps);
        ASSERT_EQ(batch.Count(), 1);
        const auto v = batch.Vertices();
        ASSERT_EQ(v.size(), 4u);
        const float uvy[4] = {-1, 1, 1, -1};
        for (int i = 0; i < 4; ++i) {
            ExpectNear(v[i].pos.XY(), c.corners[i]);
            EXPECT_EQ(v[i].pos.z, 0.0f);
            EXPECT_FLOAT_EQ(v[i].uv.x, c.uvx[i]);
            EXPECT_FLOAT_EQ(v[i].uv.y, uvy[i]);
            // uv.z is the length between the end points, 10 with or without caps; uv.w is 1 /
            // Glow, here 1 / 4.
            EXPECT_FLOAT_EQ(v[i].uv.z, 10.0f);
            EXPECT_FLOAT_EQ(v[i].uv.w, 0.25f);
        }
    }
}

// Brightness and Glow are baked into the vertices by the call that adds the line, so changing them
// later leaves earlier lines alone. Brightness scales r, g and b (0.5 * 0.45 = 0.225) but not
// alpha, which stays 0.8.
TEST_F(BatchFixture, BrightnessAndGlowActWhenLineIsAdded) {
    LineBatch batch(gfx, material, 4);
    batch.Brightness = 0.45f;
    batch.Line({0, 0}, {1, 0}, {1, 0.5f, 0, 0.8f}, 0.5f, true);
    batch.Brightness = 1;
    batch.Glow = 2;
    batch.Line({0, 0}, {1, 0}, {1, 0.5f, 0, 0.8f}, 0.5f, true);
    const auto v = batch.Vertices();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].color.r, 0.45f);
        EXPECT_FLOAT_EQ(v[i].color.g, 0.225f);
        EXPECT_FLOAT_EQ(v[i].color.b, 0.0f);
        EXPECT_FLOAT_EQ(v[i].color.a, 0.8f);
        EXPECT_FLOAT_EQ(v[i].uv.w, 0.25f);
    }
    // Vertex 4 is the first corner of the second line, added at Brightness 1 and Glow 2, hence
    // full red and uv.w = 1 / 2.
    EXPECT_FLOAT_EQ(v[4].color.r, 1.0f);
    EXPECT_FLOAT_EQ(v[4].uv.w, 0.5f);
    EXPECT_NEAR(v[5].pos.y, 0.5f, Eps);  // h = 0.5 * 0.5 * 2
}

TEST_F(BatchFixture, FullBatchDropsLaterLinesAndKeepsEarlierOnes) {
    LineBatch batch(gfx, material, 3);
    for (int i = 0; i < 5; ++i) batch.Line({0, float(i)}, {1, float(i)}, White, 0.5f, false);
    EXPECT_EQ(batch.Count(), 3);
    ASSERT_EQ(batch.Vertices().size(), 12u);
    EXPECT_NEAR(batch.Vertices()[8].pos.y, 2 - 1.0f, Eps);  // third line, right-hand corner
    batch.Clear();
    EXPECT_EQ(batch.Count(), 0);
    // Clear gives the room back: a batch that was full takes lines again.
    batch.Line({0, 7}, {1, 7}, White, 0.5f, false);
    EXPECT_EQ(batch.Count(), 1);
}

TEST_F(BatchFixture, SubmitUploadsUsedVerticesAndDrawsOnceOnlyWhenNotEmpty) {
    LineBatch batch(gfx, material, 8);
    auto* mesh = gfx.Find(batch.Mesh());
    ASSERT_NE(mesh, nullptr);
    batch.Line({0, 0}, {10, 0}, White, 0.5f, true);
    batch.Circle({0, 0}, 2, White, 0.1f, 3, 0);
    // The lines are written in place, into the mesh's own storage: no copy at Submit.
    EXPECT_EQ(static_cast<const void*>(batch.Vertices().data()), static_cast<const void*>(mesh->Vertices.data()));
    // This copy has to be taken before Submit, because afterwards the batch no longer gives access
    // to the vertices and there would be nothing to compare the mesh with.
    const std::vector<LineBatch::Vertex> written(batch.Vertices().begin(), batch.Vertices().end());
    batch.Submit(cam, 5);
    // One line and a circle of three sides make 4 quads: 4 * 4 = 16 vertices and 4 * 6 = 24
    // indices. Only the used part of the eight-line mesh is submitted.
    EXPECT_EQ(mesh->VertexCount, 16);
    EXPECT_EQ(mesh->IndexCount, 24);
    EXPECT_EQ(std::memcmp(mesh->Vertices.data(), written.data(), 16 * sizeof(LineBatch::Vertex)), 0);
    ASSERT_EQ(gfx.Pending.size(), 1u);
    EXPECT_EQ(gfx.Pending[0].Material, material);
    EXPECT_EQ(gfx.Pending[0].Cam, &cam);
    EXPECT_EQ(gfx.Pending[0].Layer, 5);
    EXPECT_EQ(gfx.Pending[0].IndexCount, 24);

    // Past Submit the storage belongs to the mesh: further lines wait for the next frame.
    batch.Line({0, 0}, {1, 0}, White, 0.5f, true);
    // The count still tells what was submitted; the late line did not raise it to 5.
    EXPECT_EQ(batch.Count(), 4);
    EXPECT_TRUE(batch.Vertices().empty());
    EXPECT_FALSE(mesh->Writing);
    gfx.Present();

    // Submitting an empty batch still goes through the mesh, which counts a second upload and
    // drops to zero indices, but it queues no draw. The Present above has emptied Pending, so a
    // stray draw would show here.
    batch.Clear();
    batch.Submit(cam, 0);
    EXPECT_EQ(mesh->Uploads, 2);
    EXPECT_EQ(mesh->IndexCount, 0);
    EXPECT_TRUE(gfx.Pending.empty());

    batch.Clear();
    batch.Line({0, 0}, {10, 0}, White, 0.5f, false);
    batch.Submit(cam, 0);
    EXPECT_EQ(mesh->VertexCount, 4);
    // The first frame's line had caps, with uv.x = -1 at this vertex. Reading 0 proves that the
    // uncapped line replaced the old data in the mesh.
    EXPECT_FLOAT_EQ(reinterpret_cast<const LineBatch::Vertex*>(mesh->Vertices.data())[0].uv.x, 0.0f);
}

// Two points give one line even when closed, since the closing side would only retrace it. From
// three points on, closing adds one line: 3 instead of 2.
TEST_F(BatchFixture, ShapeClosesOnlyOutlinesOfThreeOrMorePoints) {
    const Vector2 pts[] = {{1, 0}, {0, 1}, {-1, 0}};
    struct Case {
        size_t points;
        bool closed;
        int lines;
    } cases[] = {{0, true, 0}, {1, true, 0}, {2, true, 1}, {2, false, 1}, {3, true, 3}, {3, false, 2}};
    for (const Case& c : cases) {
        LineBatch batch(gfx, material, 8);
        batch.Shape(std::span(pts, c.points), {0, 0}, 0, 1.0f, White, 0.1f, c.closed);
        EXPECT_EQ(batch.Count(), c.lines) << c.points << " points, closed " << c.closed;
    }
}

TEST_F(BatchFixture, ShapeScalesInOwnAxesThenRotatesThenTranslates) {
    // With the uniform scale 2, (1, 0) becomes (2, 0), turns to (0, 2) and lands on (10, 7).
    const Vector2 pts[] = {{1, 0}, {0, 1}};
    const float quarter = Orvex::Core::MathX::Pi / 2;
    LineBatch batch(gfx, material, 4);
    batch.Shape(pts, {10, 5}, quarter, 2.0f, White, 0.1f, false);
    // Unequal scales reveal the order of the steps. Turning before scaling would take (1, 0) to
    // (0, 1), then (0, 0.5), and end at (10, 5.5) instead of (10, 8).
    batch.Shape(pts, {10, 5}, quarter, Vector2{3, 0.5f}, White, 0.1f, false);
    ASSERT_EQ(batch.Count(), 2);
    auto s = CappedSegment(batch, 0);
    ExpectNear(s.A, {10, 7});
    ExpectNear(s.B, {8, 5});
    s = CappedSegment(batch, 1);
    ExpectNear(s.A, {10, 8});   // (3, 0) turned a quarter
    ExpectNear(s.B, {9.5f, 5}); // (0, 0.5) turned a quarter
}

TEST_F(BatchFixture, CircleAndArcCornersLieAtTheirAngles) {
    LineBatch batch(gfx, material, 16);
    batch.Circle({1, 2}, 3, White, 0.1f, 4, 0);
    ASSERT_EQ(batch.Count(), 4);
    // The first corner is repeated at the end so that the loop also checks that the last side
    // closes the circle.
    const Vector2 corners[] = {{4, 2}, {1, 5}, {-2, 2}, {1, -1}, {4, 2}};
    for (int k = 0; k < 4; ++k) {
        const auto s = CappedSegment(batch, k);
        ExpectNear(s.A, corners[k]);
        ExpectNear(s.B, corners[k + 1]);
    }

    batch.Clear();
    // An arc may run backwards: from 1 to -1 in two segments the step is -1, so its corners lie at
    // angles 1, 0 and -1.
    batch.Arc({0, 0}, 2, 1, -1, White, 0.1f, 2);
    ASSERT_EQ(batch.Count(), 2);
    ExpectNear(CappedSegment(batch, 0).A, {2 * std::cos(1.0f), 2 * std::sin(1.0f)});
    ExpectNear(CappedSegment(batch, 0).B, {2, 0});
    ExpectNear(CappedSegment(batch, 1).B, {2 * std::cos(1.0f), -2 * std::sin(1.0f)});

    // Starts and steps in every quadrant, negative and large: corner k lies at start + k·step.
    const struct {
        float start, sweep;
        int segments;
    } turns[] = {{0.3f, 6.2831855f, 3}, {2.0f, 6.2831855f, 28}, {-2.4f, 6.2831855f, 20}, {4.4f, -1.7f, 10},
                 {-7.1f, 2.4f, 10}, {10000.7f, 6.2831855f, 8}, {-123456.0f, -6.2831855f, 64}};
    const Vector2 center{30, -20};
    for (const auto& t : turns) {
        LineBatch turned(gfx, material, 64);
        const float end = t.start + t.sweep;
        turned.Arc(center, 3, t.start, end, White, 0.1f, t.segments);
        ASSERT_EQ(turned.Count(), t.segments);
        // The step comes from the rounded end angle, not from the sweep in the table. Near -123456
        // floats are 1/128 apart, so a sweep of -6.2831855 really covers -6.28125; over radius 3
        // the difference of about 0.006 would be far beyond Eps.
        const double step = (end - t.start) / static_cast<float>(t.segments);
        for (int k = 0; k <= t.segments; ++k) {
            const double a = double(t.start) + k * step;
            const Vector2 want{center.x + 3 * float(std::cos(a)), center.y + 3 * float(std::sin(a))};
            // An arc of n segments has n + 1 corners. Corners 0 to n - 1 are read as the start of
            // their own segment, the last one as the end of segment n - 1.
            const auto s = CappedSegment(turned, k < t.segments ? k : k - 1);
            ExpectNear(k < t.segments ? s.A : s.B, want);
        }
    }

    // Zero or negative segment counts draw nothing, rather than dividing by them for a step.
    batch.Clear();
    batch.Circle({0, 0}, 1, White, 0.1f, 0, 0);
    batch.Circle({0, 0}, 1, White, 0.1f, -3, 0);
    batch.Arc({0, 0}, 1, 0, 1, White, 0.1f, 0);
    EXPECT_EQ(batch.Count(), 0);
}

TEST_F(BatchFixture, RectRunsCounterClockwiseFromMinCorner) {
    LineBatch batch(gfx, material, 8);
    batch.Rect({-1, -2}, {3, 4}, White, 0.1f);
    ASSERT_EQ(batch.Count(), 4);
    const Vector2 corners[] = {{-1, -2}, {3, -2}, {3, 4}, {-1, 4}, {-1, -2}};
    for (int k = 0; k < 4; ++k) {
        const auto s = CappedSegment(batch, k);
        ExpectNear(s.A, corners[k]);
        ExpectNear(s.B, corners[k + 1]);
    }
}

// A line without length has no direction of its own, so it is laid along the x axis. With width
// 0.5 and Glow 4, h is 1, and the capped quad around (3, 4) spans 2 to 4 by 3 to 5.
TEST_F(BatchFixture, DegenerateLinesStayFinite) {
    LineBatch batch(gfx, material, 8);
    batch.Line({3, 4}, {3, 4}, White, 0.5f, true);  // a dot: square of side 2h about the point
    const auto dot = batch.Vertices();
    const Vector2 want[] = {{2, 3}, {2, 5}, {4, 5}, {4, 3}};
    for (int i = 0; i < 4; ++i) ExpectNear(dot[i].pos.XY(), want[i]);
    EXPECT_FLOAT_EQ(dot[0].uv.z, 0.0f);
    // The far edge lies at length + h = 0 + 1.
    EXPECT_FLOAT_EQ(dot[2].uv.x, 1.0f);

    // Widths that leave no quad must not feed NaN or infinity to the shader.
    batch.Line({0, 0}, {0, 0}, White, 0.0f, true);
    batch.Line({0, 0}, {5, 0}, White, -1.0f, true);
    batch.Glow = 0;
    batch.Line({0, 0}, {5, 0}, White, 1.0f, false);
    // Lines that show nothing still take a quad each, so the count is the dot plus three. Code
    // that predicts counts can therefore ignore widths.
    ASSERT_EQ(batch.Count(), 4);
    // Skips the four vertices of the dot, which were checked above.
    for (const auto& v : batch.Vertices().subspan(4)) {
        for (float f : {v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.uv.z, v.uv.w}) EXPECT_TRUE(std::isfinite(f));
    }
}

TEST_F(BatchFixture, DisposeDestroysMeshOnceAndLeavesBatchInert) {
    // Held by pointer so that the destructor can run inside the test, after two explicit calls to
    // Dispose; none of them may destroy the mesh again or touch the material.
    auto batch = std::make_unique<LineBatch>(gfx, material, 4);
    const auto id = batch->Mesh();
    batch->Line({0, 0}, {1, 0}, White, 0.1f, true);
    batch->Dispose();
    EXPECT_EQ(gfx.Find(id), nullptr);
    EXPECT_EQ(batch->Count(), 0);
    // A disposed batch accepts calls but ignores them: no line is counted and Submit queues no
    // draw.
    batch->Line({0, 0}, {1, 0}, White, 0.1f, true);
    batch->Submit(cam, 0);
    EXPECT_EQ(batch->Count(), 0);
    EXPECT_TRUE(gfx.Pending.empty());
    batch->Dispose();
    batch.reset();
    EXPECT_EQ(gfx.Materials.size(), 1u);  // the material stays with its owner
}

// Polylines are built four segments at a time; every quad must match the same line drawn alone,
// bit for bit, including degenerate segments, runs longer than one internal block and overflow.
TEST_F(BatchFixture, PolylineQuadsEqualSingleLines) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 150; ++i) pts.push_back({float(i % 7) * 1.3f - 2, float(i % 5) * 0.7f});
    pts[10] = pts[9];  // zero-length segment inside a group
    // From three points on the outline is closed and has as many lines as points. The counts 1, 3,
    // 4, 5 and 6 leave all possible remainders after groups of four, and 150 lines overflow the
    // capacity of 140.
    for (size_t n : {2u, 3u, 4u, 5u, 6u, 9u, 66u, 150u}) {
        SCOPED_TRACE(n);
        LineBatch poly(gfx, material, 140), single(gfx, material, 140);
        poly.Brightness = single.Brightness = 0.7f;
        const Color c{0.2f, 0.4f, 0.6f, 0.9f};
        // No offset, no turn and scale 1 leave the points exactly as they are, so Line can be
        // given the same points and the bytes still compare.
        poly.Shape(std::span(pts.data(), n), {0, 0}, 0, 1.0f, c, 0.3f, n >= 3);
        for (size_t i = 0; i + 1 < n; ++i) single.Line(pts[i], pts[i + 1], c, 0.3f, true);
        if (n >= 3) single.Line(pts[n - 1], pts[0], c, 0.3f, true);
        ASSERT_EQ(poly.Count(), single.Count());
        EXPECT_EQ(std::memcmp(poly.Vertices().data(), single.Vertices().data(),
                              poly.Vertices().size() * sizeof(LineBatch::Vertex)),
                  0);
    }
}

// Lines of their own colours and widths, strips and segment runs are built four at a time too:
// each quad must match Line's (compared as floats: an uncapped end may differ in the sign of a
// zero, which draws the same). Includes widths that draw nothing, a zero-length line, a run
// longer than one block, and a batch that fills up part-way through.
TEST_F(BatchFixture, LinesStripsAndSegmentsEqualSingleLines) {
    std::vector<LineBatch::Stroke> strokes;
    for (int i = 0; i < 150; ++i) {
        const Vector2 a{float(i % 7) * 1.3f - 2, float(i % 5) * 0.7f}, b{float(i % 3) * 0.9f, float(i % 11) * -0.4f};
        const Color c{0.1f * float(i % 10), 0.5f, 1.0f - 0.05f * float(i % 20), 0.3f + 0.01f * float(i % 50)};
        const float widths[] = {0.3f, 0.05f, 1.7f, 0.0f, -1.0f, std::nanf(""), 2.5f};
        // Zero-length strokes and widths that draw nothing follow different periods, 13 and 7, so
        // they meet in varying combinations. Stroke 44, for instance, has no length but a visible
        // width of 1.7.
        strokes.push_back({a, i % 13 == 5 ? a : b, c, widths[i % 7]});
    }
    // NaN equals nothing, not even itself, so this comparison also fails if a NaN width leaks into
    // the vertices. A failing ASSERT leaves only the lambda; the test body goes on.
    const auto same = [](const LineBatch& got, const LineBatch& want) {
        ASSERT_EQ(got.Count(), want.Count());
        const auto g = got.Vertices(), w = want.Vertices();
        for (size_t k = 0; k < g.size(); ++k) {
            const float* gf = &g[k].pos.x;
            const float* wf = &w[k].pos.x;
            for (int f = 0; f < 11; ++f) ASSERT_EQ(gf[f], wf[f]) << "vertex " << k << " float " << f;
        }
    };
    for (bool caps : {true, false}) {
        // 200 holds all 150 strokes. 66 is 16 groups of four plus two, so the batch fills up in
        // the middle of a group.
        for (int capacity : {200, 66}) {
            SCOPED_TRACE(testing::Message() << "caps " << caps << ", capacity " << capacity);
            LineBatch together(gfx, material, capacity), single(gfx, material, capacity);
            together.Brightness = single.Brightness = 0.7f;
            together.Glow = single.Glow = 3.0f;
            together.Lines(strokes, caps);
            for (const auto& s : strokes) single.Line(s.A, s.B, s.C, s.Width, caps);
            same(together, single);

            // The same strokes as columns, in groups of 1 to 4, up to and past a full batch.
            LineBatch columns(gfx, material, capacity);
            columns.Brightness = 0.7f;
            columns.Glow = 3.0f;
            // Group sizes run 1, 2, 3, 4, 1 and so on, starting at strokes 0, 1, 3, 6 and 10. The
            // index has to advance by the old size before the size changes, or strokes would be
            // skipped.
            for (size_t i = 0, lanes = 1; i < strokes.size(); i += lanes, lanes = lanes % 4 + 1) {
                // The five columns each hold one value for up to four strokes: col[k][l] is value
                // k of stroke l. Colours are not turned round this way; rgba[l] is the whole
                // colour of stroke l. Lanes past n stay zero, and n tells Columns to leave them
                // out.
                Orvex::Core::Lanes::F4 col[5] = {}, rgba[4] = {};
                const size_t n = std::min(lanes, strokes.size() - i);
                for (size_t l = 0; l < n; ++l) {
                    const auto& st = strokes[i + l];
                    const float v[5] = {st.A.x, st.A.y, st.B.x, st.B.y, st.Width};
                    for (int k = 0; k < 5; ++k) col[k][l] = v[k];
                    rgba[l] = Orvex::Core::Lanes::F4{st.C.r, st.C.g, st.C.b, st.C.a};
                }
                columns.Columns(col[0], col[1], col[2], col[3], col[4], rgba, static_cast<int>(n), caps);
            }
            same(columns, single);

            std::vector<Vector2> from, to;
            for (const auto& s : strokes) from.push_back(s.A), to.push_back(s.B);
            LineBatch strip(gfx, material, capacity), runs(gfx, material, capacity), one(gfx, material, capacity);
            // Strip joins each point to the next, giving one line fewer than points, while
            // Segments pairs from[k] with to[k], giving one line per pair.
            strip.Strip(from, strokes[0].C, 0.4f, caps);
            runs.Segments(from, to, strokes[0].C, 0.4f, caps);
            for (size_t k = 0; k + 1 < from.size(); ++k) one.Line(from[k], from[k + 1], strokes[0].C, 0.4f, caps);
            same(strip, one);
            // The reference batch still holds the strip's lines, which would come before the
            // segments.
            one.Clear();
            for (size_t k = 0; k < from.size(); ++k) one.Line(from[k], to[k], strokes[0].C, 0.4f, caps);
            same(runs, one);
        }
    }
}

// Outlines are placed and built four points at a time; every quad must be the one Line writes for
// the point placed by the scalar formula, bit for bit: both scale forms, turned and not, open and
// closed, outlines that end part-way into a group or exactly at one, repeated points, a NaN point,
// huge coordinates, and batches that fill up part-way through an outline.
TEST_F(BatchFixture, ShapeQuadsEqualLinesThroughPlacedPoints) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 11; ++i) pts.push_back({std::cos(0.9f * float(i)) * (1 + 0.1f * float(i)), std::sin(1.7f * float(i))});
    pts[3] = pts[2];                      // a zero-length stroke
    pts[9] = {3e37f, -2e38f};             // overflows once scaled
    std::vector<Vector2> withNan = pts;
    // Outlines reach this point from six points up; shorter ones repeat the first set's results.
    withNan[5].y = std::nanf("");
    const Color c{0.9f, 0.3f, 0.6f, 0.7f};
    const LineBatch::Turn turns[] = {{}, LineBatch::Turn::Of(0.7f), LineBatch::Turn::Of(-2.9f)};
    for (const auto* set : {&pts, &withNan})
        for (size_t n = 2; n <= 11; ++n)
            for (bool closed : {true, false})
                for (const LineBatch::Turn& t : turns)
                    for (int capacity : {40, 5, 1}) {
                        SCOPED_TRACE(testing::Message() << "n " << n << " closed " << closed << " cos " << t.Cos
                                                        << " capacity " << capacity << (set == &pts ? "" : " NaN"));
                        const std::span<const Vector2> outline(set->data(), n);
                        const Vector2 pos{4.5f, -1.25f}, scale{1.3f, 0.45f};
                        const float s = 1.7f;
                        LineBatch shaped(gfx, material, capacity), lined(gfx, material, capacity);
                        shaped.Brightness = lined.Brightness = 0.8f;
                        // At capacity 5 this leaves room for four lines, and at 1 for none. 40
                        // holds this line and both outlines of up to 11 lines.
                        shaped.Line({0, 0}, {1, 1}, c, 0.3f);  // the batch starts part-filled
                        lined.Line({0, 0}, {1, 1}, c, 0.3f);
                        shaped.Shape(outline, pos, t, s, c, 0.2f, closed);
                        shaped.Shape(outline, pos, t, scale, c * 0.5f, 0.17f, closed);
                        // The order of the multiplications matters for a comparison of bits. Here
                        // the cosine or sine is multiplied by the scale first, then by the
                        // coordinate.
                        const auto place = [&](Vector2 p) {
                            return Vector2{pos.x + t.Cos * s * p.x - t.Sin * s * p.y,
                                           pos.y + t.Sin * s * p.x + t.Cos * s * p.y};
                        };
                        // With two scales the point is scaled first and turned afterwards. It
                        // rounds differently from the form above, so the two cannot share one
                        // formula here.
                        const auto placeXY = [&](Vector2 p) {
                            const float x = scale.x * p.x, y = scale.y * p.y;
                            return Vector2{pos.x + t.Cos * x - t.Sin * y, pos.y + t.Sin * x + t.Cos * y};
                        };
                        // A closed outline counts its first point twice, and the modulo below
                        // wraps round to it: for n = 3 the lines are 0-1, 1-2 and 2-0. Two points
                        // stay a single line.
                        const size_t points = closed && n >= 3 ? n + 1 : n;
                        for (size_t i = 0; i + 1 < points; ++i)
                            lined.Line(place(outline[i]), place(outline[(i + 1) % n]), c, 0.2f, true);
                        for (size_t i = 0; i + 1 < points; ++i)
                            lined.Line(placeXY(outline[i]), placeXY(outline[(i + 1) % n]), c * 0.5f, 0.17f, true);
                        ASSERT_EQ(shaped.Count(), lined.Count());
                        // Compares bytes, since NaN would never equal itself as a float, and so
                        // that a zero of the other sign counts as a difference.
                        EXPECT_EQ(std::memcmp(shaped.Vertices().data(), lined.Vertices().data(),
                                              shaped.Vertices().size_bytes()),
                                  0);
                    }
}

// The angle forms turn by the portable SinCos of the angle, as Turn::Of works it out.
TEST_F(BatchFixture, ShapeByAngleDrawsWhatItsTurnDraws) {
    const Vector2 pts[] = {{1, 0}, {0.2f, 0.35f}, {0, 1}, {-0.35f, 0.2f}, {-1, 0}};
    for (float angle : {0.0f, -0.0f, 1e-8f, 2.4f, -7.1f, 123456.0f}) {
        LineBatch byAngle(gfx, material, 16), byTurn(gfx, material, 16);
        byAngle.Shape(pts, {1, 2}, angle, 0.9f, White, 0.2f, true);
        byAngle.Shape(pts, {1, 2}, angle, Vector2{0.9f, 0.4f}, White, 0.2f, false);
        const Orvex::Core::SineCosine sc = Orvex::Core::SinCos(angle);
        byTurn.Shape(pts, {1, 2}, LineBatch::Turn{sc.Cos, sc.Sin}, 0.9f, White, 0.2f, true);
        byTurn.Shape(pts, {1, 2}, LineBatch::Turn{sc.Cos, sc.Sin}, Vector2{0.9f, 0.4f}, White, 0.2f, false);
        // Five sides from the closed outline and four from the open one.
        ASSERT_EQ(byAngle.Count(), 9);
        ASSERT_EQ(byTurn.Count(), 9);
        EXPECT_EQ(std::memcmp(byAngle.Vertices().data(), byTurn.Vertices().data(), byAngle.Vertices().size_bytes()), 0)
            << angle;
    }
}

// A circle's or arc's step is remembered between calls; a call with another step (a -0 sweep
// included, whose sine differs in sign) must not reuse it.
TEST_F(BatchFixture, CirclesAndArcsAfterOtherStepsDrawAsWhenFresh) {
    // For a circle, from is the angle of its first corner and to is not used. The arcs to -0 and
    // +0 stand side by side because their steps compare equal as floats, so a plain == would take
    // one for the other.
    struct Call {
        bool arc;
        float from, to;
        int segments;
    } const calls[] = {{false, 0.3f, 0, 8}, {true, 1, -1, 10}, {false, 0.3f, 0, 8}, {false, 0.1f, 0, 20},
                       {true, 0, -0.0f, 3}, {true, 0, 0.0f, 3},  {true, 1, -1, 10},  {true, 2, 4.4f, 10}};
    LineBatch together(gfx, material, 100);
    for (const Call& k : calls) {
        LineBatch fresh(gfx, material, 100);
        // The shared batch keeps growing, to 72 lines of its 100, so only the quads added by this
        // call are compared with the fresh batch.
        const int before = together.Count();
        for (LineBatch* b : {&together, &fresh}) {
            if (k.arc) b->Arc({1, -2}, 3, k.from, k.to, White, 0.2f, k.segments);
            else b->Circle({1, -2}, 3, White, 0.2f, k.segments, k.from);
        }
        ASSERT_EQ(together.Count() - before, fresh.Count());
        EXPECT_EQ(std::memcmp(together.Vertices().data() + before * 4, fresh.Vertices().data(),
                              fresh.Vertices().size_bytes()),
                  0)
            << (k.arc ? "arc " : "circle ") << k.from << ".." << k.to;
    }
}

// The gatherer must write what the batch's own calls write, in call order: outlines of every
// length, circles and arcs mixed, more than it holds at once (so it flushes part-way), awkward
// points, and batches that fill up part-way through a gathered run; nothing once submitted.
TEST_F(BatchFixture, GatheredShapesCirclesAndArcsEqualTheBatchsOwnCalls) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 9; ++i) pts.push_back({std::sin(1.3f * float(i)) * 2, std::cos(0.6f * float(i)) - 0.5f});
    pts[4] = pts[3];
    pts[7] = {std::nanf(""), 1};
    // Generic in its target, so that the batch and the gatherer receive exactly the same calls in
    // the same order.
    const auto draw = [&](auto& to) {
        for (int k = 0; k < 90; ++k) {
            const float f = float(k);
            const Color c{0.1f + 0.01f * f, 0.5f, 0.9f - 0.01f * f, 1};
            const Vector2 pos{f * 0.3f - 10, 5 - f * 0.1f};
            // Lengths from 2 to 9 in a cycle of 8, against a cycle of 5 for the kinds of call. The
            // cycles share no factor, so the outline kinds meet all the lengths within 40 steps.
            const size_t n = 2 + static_cast<size_t>(k % 8);
            switch (k % 5) {
                case 0: to.Shape(std::span(pts.data(), n), pos, 0.4f * f, 1.1f, c, 0.2f, k % 3 != 0); break;
                case 1:
                    to.Shape(std::span(pts.data(), n), pos, LineBatch::Turn::Of(-f), Vector2{0.7f, 1.9f}, c, 0.16f,
                             true);
                    break;
                case 2: to.Circle(pos, 0.8f + 0.01f * f, c, 0.2f, 1 + k % 29, 6.0f * f); break;
                // The segment count can be 0, as at k = 33, and the gatherer must then add
                // nothing, just as the batch does.
                case 3: to.Arc(pos, 1.25f, f - 1.2f, f + 1.2f, c, 0.24f, k % 11); break;
                default: to.Shape(std::span(pts.data(), n), pos, LineBatch::Turn{}, 0.5f, c, 0.17f, false); break;
            }
        }
        // Outlines of a fixed count take the gatherer's compiled-per-count path; the batch has none.
        const auto fixed = [&]<size_t N>(std::array<Vector2, N> shape, int k) {
            // Starts at point 0 or 1. Eight points from point 1 end exactly at the last of the
            // nine, so a longer fixed outline would need more points.
            std::copy_n(pts.begin() + k % 2, N, shape.begin());
            const float f = float(k);
            const Color c{0.9f, 0.02f * f, 0.3f, 0.8f};
            const Vector2 pos{5 - f * 0.2f, f * 0.15f - 3};
            if (k % 2 == 0)
                to.Shape(shape, pos, 0.3f * f, 0.9f, c, 0.18f, k % 4 == 0);
            else
                to.Shape(shape, pos, LineBatch::Turn::Of(f), Vector2{1.3f, 0.6f}, c, 0.2f, k % 3 != 0);
        };
        for (int k = 0; k < 40; ++k) {
            fixed(std::array<Vector2, 3>{}, k);
            fixed(std::array<Vector2, 4>{}, k);
            fixed(std::array<Vector2, 6>{}, k);
            fixed(std::array<Vector2, 8>{}, k);
        }
    };
    // 2000 is more than the calls ask for, and 517 runs out within the first loop. With 3, the
    // first call takes one line and the closed triangle after it is cut off after two sides.
    for (int capacity : {2000, 517, 3}) {
        SCOPED_TRACE(capacity);
        LineBatch direct(gfx, material, capacity), gathered(gfx, material, capacity);
        direct.Glow = gathered.Glow = 3;
        draw(direct);
        {
            // The gatherer holds strokes back, and nothing here flushes it by hand. The block ends
            // its life, which writes out the rest before the counts are compared.
            LineBatch::Outlines outlines(gathered);
            draw(outlines);
        }
        ASSERT_EQ(gathered.Count(), direct.Count());
        EXPECT_EQ(std::memcmp(gathered.Vertices().data(), direct.Vertices().data(), direct.Vertices().size_bytes()), 0);
    }

    LineBatch batch(gfx, material, 100);
    LineBatch::Outlines outlines(batch);
    // These eight sides are still held by the gatherer when the batch is submitted, so the Flush
    // comes too late and has to drop them. The count of 0 shows both: none were written before
    // Submit, none after.
    outlines.Circle({0, 0}, 1, White, 0.2f, 8);
    batch.Submit(cam, 0);
    outlines.Flush();
    EXPECT_EQ(batch.Count(), 0);
}

// Widths are remembered between lines; any mix of widths and Glow, NaN included, must draw what
// a fresh batch draws: widths that take turns with many others, widths that share a remembered
// slot (0.18 and 0.09, 0.2 and 0.1), both zeros, and Glow changing under a remembered width.
TEST_F(BatchFixture, RememberedWidthsDrawAsFreshOnes) {
    const struct {
        float width, glow;
    } steps[] = {{0.2f, 4}, {0.16f, 4}, {0.2f, 2}, {0.2f, 4}, {0.16f, 2}, {0.16f, 4}, {0.17f, 4},
                 {0.2f, 4}, {std::nanf(""), 4}, {0.2f, 4}, {0.2f, 4}, {-1, 4}, {0.16f, 4},
                 {0.18f, 4}, {0.24f, 4}, {0.22f, 4}, {0.18f, 4}, {0.09f, 4}, {0.18f, 4}, {0.1f, 4},
                 {0.2f, 4}, {0.28f, 4}, {0.18f, 3}, {0.18f, 4}, {0.0f, 4}, {-0.0f, 4}, {0.0f, 4},
                 {1e-30f, 4}, {3e38f, 4}, {0.2f, 4}};
    // This batch lives through all 30 steps and keeps what it remembers, while the fresh one of
    // each step has seen no other width.
    LineBatch shared(gfx, material, 64);
    for (const auto& s : steps) {
        LineBatch fresh(gfx, material, 1);
        for (LineBatch* b : {&shared, &fresh}) {
            b->Glow = s.glow;
            b->Line({1, 2}, {4, -3}, White, s.width, true);
        }
        // Compares the quad added last, four vertices from the end, with the fresh batch's only
        // one.
        EXPECT_EQ(std::memcmp(shared.Vertices().data() + (shared.Count() - 1) * 4, fresh.Vertices().data(),
                              fresh.Vertices().size_bytes()),
                  0)
            << s.width << " at glow " << s.glow;
    }
}
