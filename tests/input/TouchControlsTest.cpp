#include "InputFixture.h"

using namespace Orvex::Input;
using namespace Orvex::Input::Testing;
using Orvex::Core::Vector2;
using Orvex::Platform::Key;
using Orvex::Platform::Touch;
using Orvex::Platform::TouchPhase;
using Orvex::Platform::TouchscreenState;

namespace {

// A portrait phone: R = 140.4 px.
struct TouchFixture : RouterFixture {
    static constexpr float R = 140.4f;
    TouchFixture() {
        system.Width = 1080;
        system.Height = 1920;
        devices.Touches.emplace();
        router.Scheme = Scheme::Touch;
    }
    // One frame with exactly these touches listed.
    void Touches(std::initializer_list<Touch> list, bool playing = true) {
        TouchscreenState& s = *devices.Touches;
        s.Count = 0;
        for (const Touch& t : list) s.Touches[s.Count++] = t;
        Frame(playing);
    }
};

} // namespace

TEST_F(TouchFixture, LayoutFollowsTheScreen) {
    EXPECT_NEAR(router.StickRadius(), 140.4f, 1e-3f);
    EXPECT_NEAR(router.BombButtonCenter().x, 918.54f, 1e-2f);
    EXPECT_NEAR(router.BombButtonCenter().y, 1056.0f, 1e-3f);
    EXPECT_NEAR(router.BombButtonRadius(), 87.048f, 1e-3f);
    EXPECT_NEAR(router.PauseButtonRadius(), 56.16f, 1e-3f);
    system.Safe = Orvex::Core::Rect(0, 0, 1080, 1800); // a notch takes the top
    EXPECT_NEAR(router.PauseButtonCenter().y, 1800 - 1.7f * R, 1e-2f);
}

TEST_F(TouchFixture, MoveStickFloatsAndDrags) {
    Vector2 start{270, 500};
    Touches({{1, TouchPhase::Began, start}});
    EXPECT_TRUE(router.MoveStick.Active);
    EXPECT_TRUE(router.Controls.Move.IsZero());

    Touches({{1, TouchPhase::Moved, start + Vector2(0.5f * R, 0)}});
    EXPECT_NEAR(router.Controls.Move.x, (0.5f - 0.12f) / 0.88f, 1e-4f);
    EXPECT_NEAR(router.Controls.Move.y, 0, 1e-6f);

    Touches({{1, TouchPhase::Moved, start + Vector2(2 * R, 0)}});
    EXPECT_NEAR(router.Controls.Move.Magnitude(), 1, 1e-5f);
    EXPECT_NEAR(router.MoveStick.Origin.x, start.x + R, 1e-3f);

    // A second finger on the held side is ignored.
    Touches({{1, TouchPhase::Stationary, start + Vector2(2 * R, 0)}, {2, TouchPhase::Began, {100, 100}}});
    EXPECT_EQ(router.MoveStick.TouchId, 1);

    // Lifted: gone; a new finger makes a new stick.
    Touches({{1, TouchPhase::Ended, start}});
    EXPECT_FALSE(router.MoveStick.Active);
    Touches({{3, TouchPhase::Began, {100, 100}}});
    EXPECT_EQ(router.MoveStick.TouchId, 3);
    EXPECT_EQ(router.MoveStick.Origin, Vector2(100, 100));

    // A finger that vanishes without an end phase is let go.
    Touches({});
    EXPECT_FALSE(router.MoveStick.Active);
}

TEST_F(TouchFixture, AimStickNeedsAClearDeflection) {
    Vector2 start{800, 400};
    Touches({{5, TouchPhase::Began, start}});
    // Deflection 0.1 after the dead zone leaves Aim alone; 0.2 aims along it.
    float for01 = (0.1f * 0.88f + 0.12f) * R;
    Touches({{5, TouchPhase::Moved, start + Vector2(0, for01)}});
    EXPECT_TRUE(router.Controls.Aim.IsZero());
    float for02 = (0.2f * 0.88f + 0.12f) * R;
    Touches({{5, TouchPhase::Moved, start + Vector2(0, for02)}});
    EXPECT_NEAR(router.Controls.Aim.y, 1, 1e-5f);
}

TEST_F(TouchFixture, BombButtonRequestsOnceAndHolds) {
    Vector2 bomb = router.BombButtonCenter() + Vector2(0, 0.7f * R); // inside 0.806 R, right half
    Touches({{7, TouchPhase::Began, bomb}});
    EXPECT_TRUE(router.Controls.Bomb);
    EXPECT_TRUE(router.BombHeld);
    EXPECT_FALSE(router.AimStick.Active);
    Touches({{7, TouchPhase::Stationary, bomb}});
    EXPECT_FALSE(router.Controls.Bomb);
    EXPECT_TRUE(router.BombHeld);
    Touches({{7, TouchPhase::Ended, bomb}});
    EXPECT_FALSE(router.BombHeld);
}

TEST_F(TouchFixture, PauseButtonTriggersOnLiftNearIt) {
    Vector2 c = router.PauseButtonCenter();
    struct Case {
        float downAt, upAt;
        bool pauses;
    };
    const Case cases[] = {{0, 0.75f, true}, {0.3f, 0.85f, false}};
    int id = 10;
    for (const Case& k : cases) {
        Touches({{id, TouchPhase::Began, c + Vector2(k.downAt * R, 0)}});
        EXPECT_FALSE(router.Pause);
        Touches({{id, TouchPhase::Ended, c + Vector2(k.upAt * R, 0)}});
        EXPECT_EQ(router.Pause, k.pauses) << k.upAt;
        ++id;
    }
    // 0.7 R from the centre is not the pause button: it becomes the move stick.
    Touches({{20, TouchPhase::Began, c + Vector2(0, -0.7f * R)}});
    EXPECT_TRUE(router.MoveStick.Active);
}

TEST_F(TouchFixture, TapsConfirmOutsidePlayOnly) {
    Touches({{1, TouchPhase::Began, {300, 300}}}, false);
    EXPECT_TRUE(router.AnyPress);
    EXPECT_FALSE(router.Confirm);
    EXPECT_FALSE(router.MoveStick.Active); // no sticks outside play

    Touches({{2, TouchPhase::Began, {700, 700}}}, false);
    Touches({{1, TouchPhase::Ended, {310, 320}}, {2, TouchPhase::Ended, {700, 700}}}, false);
    EXPECT_TRUE(router.Confirm);
    EXPECT_EQ(*router.TapPosition, Vector2(310, 320)); // one tap, the first lift

    // A touch begun during play stays armed and reports once play stops.
    Touches({{3, TouchPhase::Began, {300, 300}}}, true);
    Touches({{3, TouchPhase::Ended, {300, 300}}}, true);
    EXPECT_FALSE(router.Confirm);
    Touches({{4, TouchPhase::Began, {500, 500}}}, false);
    Touches({{4, TouchPhase::Canceled, {510, 500}}}, false);
    EXPECT_TRUE(router.Confirm);
}

TEST_F(TouchFixture, SchemeRules) {
    // A touch beats a gamepad press in the same frame.
    router.Scheme = Scheme::Gamepad;
    Pad()[Orvex::Platform::PadButton::South].Pressed = true;
    Touches({{1, TouchPhase::Began, {100, 100}}});
    EXPECT_EQ(router.Scheme, Scheme::Touch);

    Touches({{1, TouchPhase::Ended, {100, 100}}});
    Pad()[Orvex::Platform::PadButton::South].Pressed = true;
    Touches({});
    EXPECT_EQ(router.Scheme, Scheme::Gamepad);
}

// A laptop with a touchscreen: after touches, the keyboard and a mouse that really moves or
// clicks take the scheme back (and work in that same frame); a mouse lying still does not.
TEST_F(TouchFixture, KeyboardAndMouseTakeTheSchemeBackFromTouch) {
    struct Case {
        const char* name;
        void (*act)(TouchFixture&);
        bool switches;
    };
    const Case cases[] = {
        {"a still mouse", [](TouchFixture&) {}, false},
        {"a 1 px jitter", [](TouchFixture& f) { f.Mouse().Position += Vector2(1, 1); }, false},
        {"a key press", [](TouchFixture& f) { f.Press(Key::Enter); }, true},
        {"held WASD", [](TouchFixture& f) { f.Keys()[Key::W].Held = true; }, true},
        {"mouse movement", [](TouchFixture& f) { f.Mouse().Position += Vector2(30, -20); }, true},
        {"a click in place", [](TouchFixture& f) { f.Mouse().Left = {true, true}; }, true},
    };
    for (const Case& k : cases) {
        devices.Keys.emplace();
        Mouse() = {};
        Mouse().Position = {400, 400};
        Touches({{1, TouchPhase::Began, {100, 100}}}, false);
        Touches({{1, TouchPhase::Ended, {100, 100}}}, false);
        Touches({}, false);
        ASSERT_EQ(router.Scheme, Scheme::Touch) << k.name;
        k.act(*this);
        Touches({}, false);
        EXPECT_EQ(router.Scheme, k.switches ? Scheme::KeyboardMouse : Scheme::Touch) << k.name;
        Mouse().Left = {};
        devices.Keys->Keys[static_cast<size_t>(Key::W)] = {};
    }
    // The click that woke the mouse also confirms, at its position; a touch takes the scheme again.
    Mouse().Left = {true, true};
    router.Scheme = Scheme::Touch;
    Touches({}, false);
    EXPECT_TRUE(router.Confirm);
    ASSERT_TRUE(router.TapPosition);
    EXPECT_EQ(*router.TapPosition, Vector2(400, 400));
    Mouse().Left = {};
    Touches({{2, TouchPhase::Began, {100, 100}}}, false);
    EXPECT_EQ(router.Scheme, Scheme::Touch);
}

TEST_F(TouchFixture, ZeroSizedScreenIsSafe) {
    system.Width = system.Height = 0;
    Touches({{1, TouchPhase::Began, {0, 0}}});
    Touches({{1, TouchPhase::Moved, {10, 0}}});
    EXPECT_FALSE(std::isnan(router.Controls.Move.x));
}
