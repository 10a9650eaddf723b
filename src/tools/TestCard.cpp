/*
 * Draws a fixed card of glyphs, outlines, primitives and two reference lines, and saves it as a
 * picture. RunTestCard parses the arguments and calls Render, which hands HalfHeightFor and Fill
 * to the offscreen renderer as callbacks; the pixels come back in `rgba` for WritePicture.
 * Positions are literal card units in bands from y = 42 down to -47, so a moved item can run into
 * its neighbours. Brightness is the batch state the sections share, and DrawReference puts it back
 * to 1 after use.
 */
#include "tools/TestCard.h"

#include <cstdio>
#include <span>
#include <string_view>

#include "core/MathX.h"
#include "game/Palette.h"
#include "game/Shapes.h"
#include "render/VectorFont.h"
#include "tools/Offscreen.h"
#include "tools/Tools.h"

namespace Orvex::Tools {

namespace TestCard {

using Core::Color;
using Core::Vector2;
using Game::Palette;
using Game::Shapes;
using Render::LineBatch;
using Render::VectorFont;

namespace {

// With the half-width of 89 this is almost exactly 16:9: 89 / (16/9) is 50.06, so at that shape
// the width just decides.
constexpr float DesignHalfHeight = 50;
constexpr float DesignHalfWidth = 89;

std::string AllGlyphs() {
    std::string s;
    for (const auto& [c, text] : VectorFont::Source) s += c;
    return s;
}

void DrawGlyphs(LineBatch& batch) {
    VectorFont::Draw(batch, "ORVEX TEST CARD", {0, 42}, 6, Palette::Orvex, 0.5f);
    const std::string all = AllGlyphs();
    const std::string_view v(all);
    VectorFont::Draw(batch, v.substr(0, 27), {0, 32}, 4.5f, Palette::Hud, 0.5f);
    // substr(27) throws when the font has fewer than 27 glyphs, and every glyph past the 27th
    // lengthens this second row.
    VectorFont::Draw(batch, v.substr(27), {0, 25}, 4.5f, Palette::Mayfly, 0.5f);
    VectorFont::Draw(batch, v, {0, 19}, 2.4f, Palette::Weaver, 0.5f);
    VectorFont::Draw(batch, "lower case: abc xyz x4  PAUSED  12,345.67", {0, 13}, 3, Palette::HudDim, 0.5f);
}

void DrawShapes(LineBatch& batch) {
    struct Outline {
        std::span<const Vector2> Points;
        Color Col;
    };
    const Outline outlines[] = {
        {Shapes::Ship, Palette::Ship},         {Shapes::Diamond, Palette::Grunt},
        {Shapes::Square, Palette::Square},     {Shapes::Bowtie, Palette::Weaver},
        {Shapes::Blade, Palette::Wanderer},    {Shapes::Triangle, Palette::SnakeHead},
        {Shapes::Repulsar, Palette::Repulsar}, {Shapes::Mayfly, Palette::Mayfly},
    };
    // Eight outlines 20 apart run from x = -70 to 70; a ninth would be centred at 90, outside the
    // half-width of 89.
    float x = -70;
    for (const Outline& o : outlines) {
        batch.Shape(o.Points, {x, 4}, 0, 3.2f, o.Col, 0.25f, true);
        // The unequal scale makes the order of scaling and turning visible, which the even scale
        // above cannot show.
        batch.Shape(o.Points, {x, -6}, Core::MathX::Pi / 6, Vector2{3.2f, 2.2f}, o.Col, 0.25f, false);
        x += 20;
    }
}

void DrawPrimitives(LineBatch& batch) {
    batch.Circle({-70, -18}, 3, Palette::BlackHole, 0.3f, 3, 0);
    batch.Circle({-55, -18}, 3, Palette::Proto, 0.3f, 6, Core::MathX::Pi / 6);
    batch.Circle({-40, -18}, 3, Palette::BlackHole, 0.3f, 24, 0);
    batch.Arc({-25, -18}, 3, 0, Core::MathX::Pi, Palette::Bullet, 0.3f, 12);
    batch.Arc({-10, -18}, 3, Core::MathX::Pi * 1.5f, 0, Palette::Repulsar, 0.3f, 8);
    batch.Rect({2, -21}, {10, -15}, Palette::Border, 0.3f);
    batch.Rect({16, -21}, {28, -15}, Palette::Grid, 0.6f);
    batch.Line({34, -18}, {34, -18}, Palette::Bullet, 1.0f, true);  // a dot
    // Crossing lines add up where they overlap.
    batch.Line({42, -21}, {52, -15}, Palette::Grunt, 0.4f, true);
    // The two lines cross at their midpoints, (47, -18).
    batch.Line({42, -15}, {52, -21}, Palette::Square, 0.4f, true);
    // The spring grid's uncapped lines.
    for (int i = 0; i < 6; ++i) {
        const float y = -21 + static_cast<float>(i) * 1.2f;
        batch.Line({58, y}, {80, y}, Palette::GridMajor, 0.15f, false);
    }
}

void DrawReference(LineBatch& batch, const Reference& r) {
    batch.Brightness = r.Brightness;
    batch.Line(r.A, r.B, r.Color, r.Width, true);
    // A thin line and a shape beside it, at the same brightness.
    batch.Line({r.A.x, r.A.y - 7}, {r.B.x, r.B.y - 7}, Palette::Border, 0.12f, true);
    batch.Shape(Shapes::Ship, {r.A.x + 10, -44}, 0, 3, Palette::Ship, 0.25f, true);
    // The label is fixed text chosen by Brightness < 1, so a new value for ThickDim needs a new
    // label here too.
    VectorFont::Draw(batch, r.Brightness < 1 ? "BRIGHTNESS 0.45" : "BRIGHTNESS 1", {r.A.x + 20, -46}, 3,
                     Palette::Hud, 0);
    batch.Brightness = 1;
}

} // namespace

// Picks the larger of two half-heights so that the card fits both ways: aspect 2 gives 44.5,
// raised to 50, and aspect 1 gives 89. The negated test also catches NaN, and zero never reaches
// the division.
float HalfHeightFor(float aspect) {
    if (!(aspect > 0)) return DesignHalfHeight;
    const float h = DesignHalfWidth / aspect;
    return h > DesignHalfHeight ? h : DesignHalfHeight;
}

void Fill(LineBatch& batch) {
    DrawGlyphs(batch);
    DrawShapes(batch);
    DrawPrimitives(batch);
    DrawReference(batch, ThickBright);
    DrawReference(batch, ThickDim);
    VectorFont::Draw(batch, "I", GlyphOrigin, GlyphHeight, GlyphColor, 0);
}

Outcome Render(int width, int height, std::vector<uint8_t>& rgba, int& outWidth, int& outHeight,
               std::string* error) {
    return Offscreen::Render("Orvex test card", width, height, 8000, HalfHeightFor,
                             [](LineBatch& batch, Core::Rect) { Fill(batch); }, rgba, outWidth, outHeight, error);
}

} // namespace TestCard

int RunTestCard(std::span<const std::string_view> args) {
    auto parsed = Offscreen::ParseArgs(args, 1, "orvex --test-card FILE.png [--size WxH]");
    if (!parsed) return 2;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    if (TestCard::Render(parsed->Width, parsed->Height, rgba, w, h, &error) != TestCard::Outcome::Ok) {
        std::fprintf(stderr, "orvex: test card: %s\n", error.c_str());
        return 1;
    }
    return Offscreen::WritePicture(std::string(parsed->Positional[0]), rgba, w, h);
}

} // namespace Orvex::Tools
