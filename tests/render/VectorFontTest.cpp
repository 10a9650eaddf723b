/*
 * Checks the vector font in three stages: measuring text, parsing the glyph table, and drawing.
 * Drawing tests go through FontFixture::Draw, which empties the batch, draws one string and reads
 * each quad back as a segment through CappedSegment. The segments are then counted, reduced to
 * bounds, or compared pairwise with those of another string. Glyphs live on a grid 6 units high
 * and 4 wide, so one unit is height / 6 in drawn size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/VectorFont.h"
#include "RenderTestUtil.h"

using Orvex::Core::Color;
using Orvex::Core::Vector2;
using Orvex::Platform::Headless::HeadlessGraphics;
using Orvex::Render::LineBatch;
using Orvex::Render::VectorFont;
using Orvex::Render::TestUtil::CappedSegment;
using Orvex::Render::TestUtil::Segment;

namespace {

constexpr Color Cyan{0, 1, 1, 1};

struct FontFixture : ::testing::Test {
    // Must be declared before batch, whose initializer uses it; members are built in declaration
    // order.
    HeadlessGraphics gfx;
    LineBatch batch{gfx, gfx.CreateMaterial("OrvexLine"), 4000};

    // Clears first, so the result holds this call's lines alone, in drawing order. The negative
    // default width selects the font's own line width, and align runs from 0 (left) through 0.5
    // (centre) to 1 (right).
    std::vector<Segment> Draw(std::string_view text, Vector2 pos, float height, float align = 0, float width = -1) {
        batch.Clear();
        VectorFont::Draw(batch, text, pos, height, Cyan, align, width);
        std::vector<Segment> out;
        for (int k = 0; k < batch.Count(); ++k) out.push_back(CappedSegment(batch, k));
        return out;
    }

    // Smallest and largest x and y over all endpoints.
    static std::pair<Vector2, Vector2> Bounds(const std::vector<Segment>& segs) {
        // Starts inverted so that the first point replaces both corners. An empty list returns
        // these values unchanged, with lo above hi.
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const auto& s : segs)
            for (Vector2 p : {s.A, s.B}) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        return {lo, hi};
    }
};

// Expects a to equal b moved right by dx, in the same order and with the same endpoint direction.
// The size assertion leaves this helper before the loop could index past the shorter list.
void ExpectSameSegments(const std::vector<Segment>& a, const std::vector<Segment>& b, float dx = 0) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].A.x, b[i].A.x + dx, 1e-3f);
        EXPECT_NEAR(a[i].A.y, b[i].A.y, 1e-3f);
        EXPECT_NEAR(a[i].B.x, b[i].B.x + dx, 1e-3f);
        EXPECT_NEAR(a[i].B.y, b[i].B.y, 1e-3f);
    }
}

} // namespace

TEST(VectorFont, MeasureCountsEveryCharacter) {
    // A cell is 4 units wide and the next starts 5.6 units on, with no gap after the last: n
    // characters take 5.6n - 1.6 units of height / 6. "ABC" at height 6 gives 16.8 - 1.6 = 15.2,
    // and "x4" at height 3 gives 9.6 * 0.5 = 4.8. Empty text is 0, not -1.6. Spaces and characters
    // without a glyph count too.
    struct Case {
        std::string_view text;
        float height, width;
    } cases[] = {
        {"", 6, 0},        {"A", 6, 4},         {"ABC", 6, 15.2f}, {"A B", 6, 15.2f},
        {"@", 12, 8},      {"x4", 3, 4.8f},     {"\xC3\xA9", 6, 4}, // one two-byte character
        {"\xF0\x9F\x99\x82", 6, 9.6f},                             // two UTF-16 units
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(VectorFont::Measure(c.text, c.height), c.width) << c.text;
}

// Independent per-glyph figures: line count and the sums of all x and all y in the glyph text.
// A typo anywhere in the table changes at least one of them.
TEST(VectorFont, WholeGlyphTableParsesAndMatchesReferenceFigures) {
    // Rows follow the order of VectorFont::Source, since the two are compared index by index. A
    // new or moved glyph needs its row in the same place.
    struct Figure {
        char c;
        int lines;
        float sumX, sumY;
    } const figures[] = {
        {'A', 5, 14, 20},   {'B', 10, 28, 33},  {'C', 3, 8, 12},       {'D', 6, 13, 18},
        {'E', 4, 11, 18},   {'F', 3, 7, 18},    {'G', 6, 18, 23},      {'H', 3, 12, 18},
        {'I', 3, 12, 18},   {'J', 3, 8, 8},     {'K', 3, 8, 15},       {'L', 2, 4, 6},
        {'M', 4, 10, 15},   {'N', 3, 8, 12},    {'O', 4, 8, 12},       {'P', 4, 8, 18},
        {'Q', 6, 17.5f, 14.5f}, {'R', 5, 12, 18}, {'S', 5, 12, 18},    {'T', 2, 8, 18},
        {'U', 3, 8, 12},    {'V', 2, 6, 12},    {'W', 4, 10, 15},      {'X', 2, 8, 12},
        {'Y', 3, 10, 18},   {'Z', 3, 8, 12},    {'0', 8, 16.5f, 24},   {'1', 3, 9, 11},
        {'2', 5, 12, 18},   {'3', 4, 13, 18},   {'4', 3, 12, 18},      {'5', 5, 12, 18},
        {'6', 5, 12, 18},   {'7', 2, 8, 12},    {'8', 5, 12, 18},      {'9', 5, 12, 18},
        {'.', 4, 9.6f, 1.6f}, {',', 2, 6.4f, -0.2f}, {':', 2, 8, 11.2f}, {'!', 2, 8, 8.6f},
        {'?', 6, 17, 26.6f}, {'-', 1, 4, 6},    {'+', 2, 8, 12},       {'=', 2, 8, 12},
        {'/', 1, 4, 6},     {'\'', 1, 4, 10.5f}, {'(', 3, 9, 12},      {')', 3, 7, 12},
        {'%', 9, 23, 37},   {'*', 3, 12, 18},   {'<', 2, 8, 9},        {'>', 2, 4, 9},
        {'#', 4, 16, 24},   {'x', 2, 8, 8},
    };
    // Has to stop the test on a mismatch, because the loop uses one index for both tables.
    ASSERT_EQ(VectorFont::Source.size(), std::size(figures));
    std::set<char> seen;
    for (size_t i = 0; i < std::size(figures); ++i) {
        const auto& [c, text] = VectorFont::Source[i];
        const Figure& f = figures[i];
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(c, f.c);
        // insert reports false for a character already seen, which catches a glyph listed twice.
        EXPECT_TRUE(seen.insert(c).second);
        const auto glyph = VectorFont::Parse(text);
        ASSERT_TRUE(glyph.has_value()) << text;
        int lines = 0;
        float sx = 0, sy = 0;
        for (const auto& stroke : *glyph) {
            ASSERT_FALSE(stroke.empty());
            // A stroke of n points joins into n - 1 lines, so three points give two. A single
            // point still costs one line, as a dot.
            lines += stroke.size() == 1 ? 1 : int(stroke.size()) - 1;
            for (Vector2 p : stroke) {
                // The glyph box: x stays in the 4-unit cell, and y may go one unit below the
                // baseline for descenders.
                EXPECT_TRUE(p.x >= 0 && p.x <= 4 && p.y >= -1 && p.y <= 6) << p.x << "," << p.y;
                sx += p.x;
                sy += p.y;
            }
        }
        EXPECT_EQ(lines, f.lines);
        EXPECT_NEAR(sx, f.sumX, 1e-4f);
        EXPECT_NEAR(sy, f.sumY, 1e-4f);
    }
}

TEST(VectorFont, ParseRejectsMalformedGlyphText) {
    // Covers empty text, empty strokes, a doubled space between points, missing or extra
    // coordinates, exponents and trailing letters. Each must make the whole glyph fail instead of
    // yielding part of it.
    for (std::string_view bad : {"", "1,2;", ";1,2", "1,2  3,4", "1.2", "1,", ",2", "a,b", "1,2,3", "1,2 3;4",
                                 "1e1,2", "1,2x"})
        EXPECT_FALSE(VectorFont::Parse(bad).has_value()) << '"' << bad << '"';
    // Spaces around the text and before the semicolon are accepted. The result is one stroke of
    // two points and one of a single point.
    const auto ok = VectorFont::Parse("  0,0 1.5,-1 ;2,2 ");
    ASSERT_TRUE(ok.has_value());
    ASSERT_EQ(ok->size(), 2u);
    EXPECT_EQ((*ok)[0].size(), 2u);
    EXPECT_FLOAT_EQ((*ok)[0][1].y, -1.0f);
    EXPECT_EQ((*ok)[1].size(), 1u);
}

// These counts must agree with the lines column of the figures table: 5 for 8, 10 for B, 9 for the
// percent sign.
TEST_F(FontFixture, GlyphCostsOneLinePerStrokeSegment) {
    EXPECT_EQ(Draw("8", {}, 6).size(), 5u);
    EXPECT_EQ(Draw("B", {}, 6).size(), 10u);
    EXPECT_EQ(Draw("%", {}, 6).size(), 9u);
    EXPECT_EQ(Draw("", {}, 6).size(), 0u);
}

TEST_F(FontFixture, LowerCaseDrawsCapitalsExceptSmallX) {
    ExpectSameSegments(Draw("ab", {2, 3}, 12), Draw("AB", {2, 3}, 12));
    // At height 6 one unit is 1, so the bounds read as glyph coordinates. Small x tops out at 4
    // where the capital reaches 6, and starts half a unit in.
    const auto small = Bounds(Draw("x", {0, 0}, 6));
    const auto big = Bounds(Draw("X", {0, 0}, 6));
    EXPECT_NEAR(small.second.y, 4, 1e-3f);
    EXPECT_NEAR(big.second.y, 6, 1e-3f);
    EXPECT_NEAR(small.first.x, 0.5f, 1e-3f);
}

TEST_F(FontFixture, CharactersWithoutGlyphAreEmptyCells) {
    const float u = 12.0f / 6;
    const auto a = Draw("A", {0, 0}, 12);
    const auto b = Draw("B", {0, 0}, 12);
    // The last literal is split before B because B is a hex digit and would otherwise be read as
    // part of the \xA9 escape.
    for (std::string_view text : {"A B", "A@B", "A\xC3\xA9" "B"}) {
        SCOPED_TRACE(text);
        const auto segs = Draw(text, {0, 0}, 12);
        ASSERT_EQ(segs.size(), a.size() + b.size());
        ExpectSameSegments({segs.begin(), segs.begin() + a.size()}, a);
        // B is the third character, so it starts two advances on: 2 * 5.6 = 11.2 units, or 22.4 at
        // height 12.
        ExpectSameSegments({segs.begin() + a.size(), segs.end()}, b, 11.2f * u);
    }
    EXPECT_TRUE(Draw("  ~", {0, 0}, 12).empty());
}

TEST_F(FontFixture, AlignmentAnchorsTheMeasuredWidth) {
    // "I" spans its whole cell, so its endpoints show the text's edges.
    const float m = VectorFont::Measure("III", 10);
    // Three cells at height 10 measure 15.2 * 10 / 6, about 25.33, so right-aligned text runs from
    // about 74.67 to 100.
    auto right = Bounds(Draw("III", {100, 0}, 10, 1));
    EXPECT_NEAR(right.second.x, 100, 1e-3f);
    EXPECT_NEAR(right.first.x, 100 - m, 1e-3f);
    auto centred = Bounds(Draw("III", {100, 0}, 10, 0.5f));
    // The edges lie evenly about x = 100 exactly when they add up to 200.
    EXPECT_NEAR(centred.first.x + centred.second.x, 200, 1e-3f);
    auto left = Bounds(Draw("III", {100, 7}, 10, 0));
    EXPECT_NEAR(left.first.x, 100, 1e-3f);
    EXPECT_NEAR(left.first.y, 7, 1e-3f);
    EXPECT_NEAR(left.second.y, 17, 1e-3f);
}

TEST_F(FontFixture, WidthColourAndDescender) {
    Draw("-", {0, 0}, 10);  // default width 0.09·height
    auto v = batch.Vertices();
    // The first two vertices of a quad lie across the line's start, so their distance is the full
    // quad width: line width times Glow, here 0.09 * 10 = 0.9 before the glow.
    EXPECT_NEAR((v[1].pos.XY() - v[0].pos.XY()).Magnitude(), 0.9f * batch.Glow, 1e-4f);
    EXPECT_EQ(v[0].color, Cyan);
    Draw("-", {0, 0}, 10, 0, 0.25f);
    // Fetched again because Draw has cleared and refilled the batch.
    v = batch.Vertices();
    EXPECT_NEAR((v[1].pos.XY() - v[0].pos.XY()).Magnitude(), 0.25f * batch.Glow, 1e-4f);

    const auto comma = Bounds(Draw(",", {0, 3}, 12));
    // The comma dips one unit below the baseline; at height 12 that is 2, which puts its lowest
    // point at 3 - 2 = 1.
    EXPECT_NEAR(comma.first.y, 3 - 12.0f / 6, 1e-3f);
}
