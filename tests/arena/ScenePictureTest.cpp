#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../support/NoGlContext.h"
#include "game/Enemy.h"
#include "render/WorldRenderer.h"
#include "tools/Scene.h"

namespace Scene = Orvex::Tools::Scene;
using Orvex::Core::Vector2;
using Orvex::Game::EnemyKind;

namespace {

struct Pixel {
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};

// A rendered still and the mapping from arena units to its pixels.
struct Picture {
    std::vector<uint8_t> Rgba;
    int Width = 0, Height = 0;
    float HalfHeight = 0;

    Pixel At(int x, int y) const {
        x = std::clamp(x, 0, Width - 1);
        y = std::clamp(y, 0, Height - 1);
        const uint8_t* p = &Rgba[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    float PixelsPerUnit() const { return static_cast<float>(Height) * 0.5f / HalfHeight; }
    // The brightest pixel within `radius` units of the world point `w`.
    Pixel Brightest(Vector2 w, float radius) const {
        return Most(w, radius, [](Pixel p) { return p.Sum(); });
    }
    // The pixel near `w` that scores highest.
    template <class Score>
    Pixel Most(Vector2 w, float radius, Score score) const {
        const float k = PixelsPerUnit();
        const int cx = static_cast<int>(std::lround(static_cast<float>(Width) * 0.5f + w.x * k));
        const int cy = static_cast<int>(std::lround(static_cast<float>(Height) * 0.5f - w.y * k));
        const int r = std::max(1, static_cast<int>(radius * k));
        Pixel best;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (score(At(x, y)) > score(best)) best = At(x, y);
        return best;
    }
};

// Renders through the real shader; false (with the reason) when this machine has no GL.
bool Render(const char* name, Picture& pic, std::string& why) {
    Scene::Outcome o = Scene::Render(name, 960, 540, pic.Rgba, pic.Width, pic.Height, &why);
    if (o == Scene::Outcome::NoContext) return false;
    EXPECT_EQ(o, Scene::Outcome::Ok) << why;
    EXPECT_EQ(pic.Rgba.size(), static_cast<size_t>(pic.Width) * static_cast<size_t>(pic.Height) * 4);
    pic.HalfHeight = Scene::HalfHeightFor(static_cast<float>(pic.Width) / static_cast<float>(pic.Height));
    return true;
}

bool Bluish(Pixel p) { return p.b > p.g && p.g >= p.r && p.b >= 30; }

} // namespace

TEST(ScenePicture, EnemyRingShowsGridBorderAndLitOutlines) {
    Picture pic;
    std::string why;
    if (!Render("enemies", pic, why)) ORVEX_NO_GL_CONTEXT(why);
    ASSERT_GT(pic.Width, 0);

    // Where the showcase put each kind, from the same scripted world.
    auto stage = std::make_unique<Scene::Stage>();
    ASSERT_TRUE(Scene::Prepare("enemies", *stage));
    Vector2 weaver, mayfly;
    for (const auto* e : stage->World.Enemies) {
        if (e->Kind == EnemyKind::Weaver) weaver = e->Pos;
        if (e->Kind == EnemyKind::Mayfly) mayfly = e->Pos;
    }

    // The grid near the middle, between ship and ring: dim blue lines.
    Pixel grid = pic.Brightest({4, -5}, 1.5f);
    EXPECT_TRUE(Bluish(grid)) << grid.r << "," << grid.g << "," << grid.b;
    EXPECT_LT(grid.r, 70) << "deep blue: " << grid.r << "," << grid.g << "," << grid.b;

    // The border at the arena's left and top edges: bright pale blue.
    for (Vector2 edge : {Vector2{-45, 0}, Vector2{0, 34}}) {
        Pixel border = pic.Brightest(edge, 0.4f);
        EXPECT_GE(border.b, 200) << edge.x << "," << edge.y;
        EXPECT_GE(border.b, border.g);
        EXPECT_GE(border.g, border.r);
        EXPECT_GE(border.r, 80) << "paler than the grid";
    }

    // The weaver's green outline where the weaver stands, and no green where none is.
    auto green = [](Pixel p) { return p.g - std::max(p.r, p.b); };
    Pixel lit = pic.Most(weaver, 1.3f, green);
    EXPECT_GT(lit.g, 150);
    EXPECT_GT(green(lit), 60) << lit.r << "," << lit.g << "," << lit.b;
    EXPECT_GT(pic.Brightest(mayfly, 1.3f).Sum(), 3 * 150) << "the mayfly is lit too";
    EXPECT_LT(green(pic.Most(mayfly, 1.3f, green)), 20) << "but pale blue, not green";
    EXPECT_LT(green(pic.Most({4, -5}, 1.5f, green)), 20) << "nor is the grid";
}

TEST(ScenePicture, BurstShowsTheBombRingAndSparks) {
    Picture pic;
    std::string why;
    if (!Render("burst", pic, why)) ORVEX_NO_GL_CONTEXT(why);
    auto stage = std::make_unique<Scene::Stage>();
    ASSERT_TRUE(Scene::Prepare("burst", *stage));
    ASSERT_GT(stage->World.BombFlash, 0.0f);
    EXPECT_GT(stage->Sparks.Count(), 500);

    const float r = Orvex::Render::WorldRenderer::BombRadius(stage->World.BombFlash);
    const Vector2 o = stage->World.BombOrigin;
    Pixel ring = pic.Brightest(o + Vector2{0, r}, 0.6f);
    EXPECT_GT(ring.Sum(), 3 * 150) << "the shock wave is bright";
    Pixel inside = pic.Brightest(o + Vector2{0, r * 0.93f}, 0.4f);
    EXPECT_LT(inside.Sum(), ring.Sum() / 2) << "and a thin ring, not a disc";
}

TEST(ScenePicture, UnknownSceneIsRefused) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string why;
    EXPECT_EQ(Scene::Render("nope", 64, 64, rgba, w, h, &why), Scene::Outcome::UnknownScene);
    EXPECT_NE(why.find("nope"), std::string::npos);
}
