// Every screen fits the safe area, in both orientations of a phone and on the
// desktop, and the touch buttons keep clear of the HUD.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"

using namespace Orvex;
using App::GameApp;
using Core::Rect;
using Core::Vector2;
using Platform::Key;
using State = GameApp::State;

namespace {

struct Screen {
    const char* name;
    int w, h;
    Rect safe; ///< pixels, origin bottom-left
    bool mobile;
};

// An iPhone-sized screen (393 x 852 points at 3x) with its notch and home bar, both ways up.
const Screen Screens[] = {
    {"portrait phone", 1179, 2556, Rect(0, 102, 1179, 2556 - 102 - 141), true},
    {"landscape phone", 2556, 1179, Rect(141, 63, 2556 - 282, 1179 - 63), true},
    {"narrow phone", 720, 1600, Rect(0, 0, 720, 1600), true},
    {"desktop", 1280, 720, Rect(0, 0, 1280, 720), false},
};

struct FitFixture : ::testing::Test {
    Platform::Headless::HeadlessPlatform platform;
    std::unique_ptr<GameApp> app;

    void Boot(const Screen& s) {
        platform.SystemState.Width = s.w;
        platform.SystemState.Height = s.h;
        platform.SystemState.Safe = s.safe;
        platform.SystemState.Mobile = s.mobile;
        platform.SystemState.Build = "v1.2.3-45-gabcdef0-dirty 2026-12-23 18:00";
        platform.InputState.Keys.emplace();
        platform.StoreState.Values[App::HighScores::Key] = "987654321,5000,400";
        app = std::make_unique<GameApp>(platform);
    }
    void Frame(std::initializer_list<Key> keys = {}) {
        auto& k = *platform.InputState.Keys;
        k = {};
        for (Key key : keys) {
            k[key].Pressed = k[key].Held = true;
            k.AnyPressed = true;
        }
        app->Tick(platform.BeginFrame());
        platform.EndFrame();
    }
    void Wait(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) Frame();
    }
    // What the devices would say next; the router keeps it while no device speaks.
    void SetScheme(Input::Scheme s) { const_cast<Input::InputRouter&>(app->Input()).Scheme = s; }
    // The HUD's vertex positions as last drawn, in HUD units.
    std::vector<Vector2> HudPoints() const {
        const auto* m = platform.GraphicsState.Find(app->HudBatch().Mesh());
        std::vector<Vector2> out;
        if (!m) return out;
        for (int i = 0; i < m->VertexCount; ++i) {
            float xy[2];
            std::memcpy(xy, m->Vertices.data() + static_cast<size_t>(i) * sizeof(Render::LineBatch::Vertex), sizeof xy);
            out.push_back({xy[0], xy[1]});
        }
        return out;
    }
    // Fills the HUD with the widest things it shows: full rows of ships and bombs, a big score.
    void Crowd() {
        Game::World& w = app->World();
        w.Lives = w.Bombs = 9;
        w.Score = 123456789;
        w.Multiplier = 10;
    }
};

void ExpectInside(const Rect& extent, const Rect& safe, const std::string& what) {
    EXPECT_GT(extent.width, 0) << what << ": nothing drawn";
    EXPECT_GE(extent.XMin(), safe.XMin()) << what;
    EXPECT_LE(extent.XMax(), safe.XMax()) << what;
    EXPECT_GE(extent.YMin(), safe.YMin()) << what;
    EXPECT_LE(extent.YMax(), safe.YMax()) << what;
}

} // namespace

TEST_F(FitFixture, EveryScreenStaysInsideTheSafeArea) {
    for (const Screen& s : Screens) {
        for (Input::Scheme scheme : {Input::Scheme::Touch, Input::Scheme::KeyboardMouse, Input::Scheme::Gamepad}) {
            Boot(s);
            std::string name = std::string(s.name) + " scheme " + std::to_string(static_cast<int>(scheme));
            Frame({Key::M}); // muted, so the title's bottom row is full
            Wait(0.5f);
            SetScheme(scheme);
            Frame();
            ExpectInside(app->HudExtent(), app->SafeHud(), name + ", title");

            app = nullptr;
            Boot(s);
            Wait(0.5f);
            Frame({Key::Enter});
            ASSERT_EQ(app->CurrentState(), State::Playing);
            SetScheme(scheme);
            Crowd();
            Frame();
            ExpectInside(app->HudExtent(), app->SafeHud(), name + ", playing");

            Frame({Key::Escape});
            ASSERT_EQ(app->CurrentState(), State::Paused);
            SetScheme(scheme);
            Frame();
            ExpectInside(app->HudExtent(), app->SafeHud(), name + ", paused");

            Wait(0.3f);
            Frame({Key::P});
            app->World().GameOver = true;
            Frame();
            ASSERT_EQ(app->CurrentState(), State::GameOver);
            Wait(2);
            ExpectInside(app->HudExtent(), app->SafeHud(), name + ", game over");
        }
    }
}

// The pause button's touch zone holds nothing of the HUD, and is big enough for a thumb.
TEST_F(FitFixture, ThePauseButtonKeepsClearOfTheHud) {
    for (const Screen& s : Screens) {
        Boot(s);
        Wait(0.5f);
        Frame({Key::Enter});
        Crowd();
        SetScheme(Input::Scheme::KeyboardMouse); // the HUD alone
        Frame();
        const Input::InputRouter& in = app->Input();
        Vector2 c = app->ScreenToHud(in.PauseButtonCenter());
        float zone = app->PxToHud(1.6f * in.PauseButtonRadius());
        for (Vector2 p : HudPoints()) ASSERT_GT(Vector2::Distance(p, c), zone) << s.name << " at " << p.x << "," << p.y;
        EXPECT_TRUE(app->SafeHud().Contains(c)) << s.name;
        // At least about 44 points across on a phone of 852 points.
        EXPECT_GE(2 * in.PauseButtonRadius() / static_cast<float>(std::max(s.w, s.h)), 0.05f) << s.name;
    }
}

// The pause screen's touch boxes answer where they are drawn, however narrow the screen.
TEST_F(FitFixture, PauseBoxesAnswerWhereTheyAreDrawn) {
    Boot(Screens[0]);
    Wait(0.5f);
    Frame({Key::Enter});
    Frame({Key::Escape});
    Wait(0.3f);
    platform.InputState.Keys.reset();
    platform.InputState.Touches.emplace();
    // Just inside the right edge of the QUIT box, which must be on the screen.
    Rect safe = app->SafeHud();
    Vector2 hud{safe.XMax() - 2.5f, -17};
    Vector2 px{(hud.x * 2556 / 100) + 1179 / 2.0f, hud.y * 2556 / 100 + 2556 / 2.0f};
    auto& t = *platform.InputState.Touches;
    t.Count = 1;
    t.Touches[0] = {1, Platform::TouchPhase::Began, px};
    app->Tick(platform.BeginFrame());
    t.Touches[0].Phase = Platform::TouchPhase::Ended;
    app->Tick(platform.BeginFrame());
    EXPECT_EQ(app->CurrentState(), State::Title);
}
