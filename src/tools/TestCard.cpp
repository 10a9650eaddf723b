#include "tools/TestCard.h"

#include <charconv>
#include <cstdio>
#include <span>
#include <string_view>

#include "core/MathX.h"
#include "game/Palette.h"
#include "game/Shapes.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/VectorFont.h"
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
    float x = -70;
    for (const Outline& o : outlines) {
        batch.Shape(o.Points, {x, 4}, 0, 3.2f, o.Col, 0.25f, true);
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
    VectorFont::Draw(batch, r.Brightness < 1 ? "BRIGHTNESS 0.45" : "BRIGHTNESS 1", {r.A.x + 20, -46}, 3,
                     Palette::Hud, 0);
    batch.Brightness = 1;
}

bool ParseSize(std::string_view s, int& w, int& h) {
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    const auto a = std::from_chars(s.data(), s.data() + x, w);
    const auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    return a.ec == std::errc() && a.ptr == s.data() + x && b.ec == std::errc() && b.ptr == s.data() + s.size() &&
           w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

} // namespace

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
    using namespace Platform;
    Sdl::SdlOptions options;
    options.Width = width;
    options.Height = height;
    options.Offscreen = true;
    options.Audio = false;
    options.Title = "Orvex test card";
    auto platform = Sdl::SdlPlatform::Create(options, error);
    if (!platform) return Outcome::NoContext;
    IGraphics& gfx = platform->Graphics();
    const MaterialId material = gfx.CreateMaterial("OrvexLine");
    if (material == 0) {
        if (error) *error = "the line shader \"OrvexLine\" did not build";
        return Outcome::Failed;
    }
    platform->BeginFrame();
    const int w = platform->System().ScreenWidth(), h = platform->System().ScreenHeight();
    Camera cam;
    cam.Aspect = (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    cam.OrthoHalfHeight = HalfHeightFor(cam.Aspect);
    cam.ClearColor = true;
    cam.Background = {0, 0, 0, 1};
    gfx.AddCamera(cam);
    {
        LineBatch batch(gfx, material, 8000);
        Fill(batch);
        batch.Submit(cam, 0);
        const bool ok = platform->Capture(rgba, outWidth, outHeight);
        batch.Dispose();
        gfx.RemoveCamera(cam);
        if (!ok) {
            if (error) *error = "reading the picture back failed";
            return Outcome::Failed;
        }
    }
    return Outcome::Ok;
}

} // namespace TestCard

int RunTestCard(std::span<const std::string_view> args) {
    std::string path;
    int w = 1280, h = 720;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 1 < args.size()) {
            if (!TestCard::ParseSize(args[++i], w, h)) {
                std::fprintf(stderr, "orvex: --size wants WIDTHxHEIGHT, 16 to 8192 each\n");
                return 2;
            }
        } else if (path.empty() && !args[i].starts_with("--")) {
            path = std::string(args[i]);
        } else {
            std::fprintf(stderr, "orvex: unexpected argument \"%.*s\"\n", static_cast<int>(args[i].size()),
                         args[i].data());
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: orvex --test-card FILE.png [--size WxH]\n");
        return 2;
    }
    std::vector<uint8_t> rgba;
    int outW = 0, outH = 0;
    std::string error;
    if (TestCard::Render(w, h, rgba, outW, outH, &error) != TestCard::Outcome::Ok) {
        std::fprintf(stderr, "orvex: test card: %s\n", error.c_str());
        return 1;
    }
    if (!Platform::Sdl::WritePng(path, rgba, outW, outH)) {
        std::fprintf(stderr, "orvex: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace Orvex::Tools
