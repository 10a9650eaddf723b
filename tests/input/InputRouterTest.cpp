/*
 * Checks how one router turns gamepad, keyboard and mouse state into moves, aim, bombs and menu
 * signals, and which device ends up owning the scheme. Each test edits the fixture's devices, runs
 * frames and reads the router. State carries over between the frames of a test, so the order of
 * its steps matters: keys stay held, and the mouse's last position decides whether it has moved.
 */
#include "InputFixture.h"

#include <cmath>

using namespace Orvex::Input;
using namespace Orvex::Input::Testing;
using Orvex::Core::Vector2;
using Orvex::Platform::Key;
using Orvex::Platform::PadButton;

namespace {
constexpr float Diag = 0.70710678f;
}

TEST(DeadZone, RescalesFromTheEdge) {
    struct Case {
        Vector2 in;
        float dead, expectedLength;
    };
    // Past the dead zone the length is (length - dead) / (1 - dead), held to 1. For 0.6 and 0.2
    // that is 0.4 / 0.8 = 0.5; for 0.4 and 0.3 it is 0.1 / 0.7 = 1/7. Output thus starts from 0 at
    // the edge instead of jumping.
    const Case cases[] = {
        {{0.1f, 0}, 0.2f, 0},          {{0.6f, 0}, 0.2f, 0.5f},     {{0, -1}, 0.2f, 1},
        {{0.65f, 0}, 0.3f, 0.5f},      {{0.4f, 0}, 0.3f, 1.0f / 7}, {{1.5f, 0}, 0.2f, 1}, // over-long sticks saturate
    };
    for (const Case& c : cases)
        EXPECT_NEAR(InputRouter::DeadZone(c.in, c.dead).Magnitude(), c.expectedLength, 1e-5f) << c.in.x;
    Vector2 v = InputRouter::DeadZone({0, -0.6f}, 0.2f);
    EXPECT_NEAR(v.y, -0.5f, 1e-6f); // direction kept
}

TEST_F(RouterFixture, NoDevicesGiveNothingAndKeepTheScheme) {
    router.Scheme = Scheme::Gamepad;
    Frame();
    EXPECT_EQ(router.Scheme, Scheme::Gamepad);
    EXPECT_TRUE(router.Controls.Move.IsZero());
    EXPECT_FALSE(router.Confirm || router.Back || router.Pause || router.AnyPress || router.TapPosition);
}

TEST_F(RouterFixture, GamepadSticksDpadAndButtons) {
    Pad().LeftStick = {0.6f, 0};
    Pad().RightStick = {0, 0.65f};
    Frame();
    // The sticks have different dead zones: 0.2 on the left, (0.6 - 0.2) / 0.8 = 0.5, and 0.3 on
    // the right, (0.65 - 0.3) / 0.7 = 0.5.
    EXPECT_NEAR(router.Controls.Move.x, 0.5f, 1e-5f);
    EXPECT_NEAR(router.Controls.Aim.y, 0.5f, 1e-5f);
    EXPECT_EQ(router.Scheme, Scheme::Gamepad);

    Pad().Dpad = {1, 1}; // the d-pad replaces the left stick
    Frame();
    // The d-pad's {1, 1} has length 1.414 and is cut to length 1, so a diagonal is no faster than
    // a straight move.
    EXPECT_NEAR(router.Controls.Move.x, Diag, 1e-5f);
    EXPECT_NEAR(router.Controls.Move.y, Diag, 1e-5f);

    Pad() = {};
    Pad()[PadButton::Start].Pressed = true;
    Pad()[PadButton::LeftTrigger].Pressed = true;
    Frame();
    EXPECT_TRUE(router.Pause && router.Confirm && router.AnyPress && router.Controls.Bomb);
    EXPECT_FALSE(router.Back);

    // The last Frame() cleared Start and LeftTrigger, so Select is the only press left.
    Pad()[PadButton::Select].Pressed = true;
    Frame();
    EXPECT_TRUE(router.Back);
    EXPECT_FALSE(router.AnyPress); // select is not one of the "any" buttons
    EXPECT_FALSE(router.Controls.Bomb); // a bomb is a press, not a hold
}

TEST_F(RouterFixture, KeyboardMovesAimsAndSignals) {
    Keys()[Key::W].Held = Keys()[Key::D].Held = true;
    Keys()[Key::Left].Held = true;
    Frame();
    EXPECT_NEAR(router.Controls.Move.x, Diag, 1e-5f);
    EXPECT_NEAR(router.Controls.Move.y, Diag, 1e-5f);
    EXPECT_EQ(router.Controls.Aim, Vector2(-1, 0));
    EXPECT_EQ(router.Scheme, Scheme::KeyboardMouse);

    struct Case {
        Key key;
        bool confirm, back, pause, bomb;
    };
    const Case cases[] = {
        {Key::Space, true, false, false, true},  {Key::Enter, true, false, false, false},
        {Key::KeypadEnter, true, false, false, false}, {Key::Escape, false, true, true, false},
        {Key::P, false, false, true, false},     {Key::RightShift, false, false, false, true},
        {Key::M, false, false, false, false},
    };
    // W, D and Left are still held from above. AnyPress must come from the new press, and each
    // frame sees just one.
    for (const Case& c : cases) {
        Press(c.key);
        Frame();
        EXPECT_EQ(router.Confirm, c.confirm) << int(c.key);
        EXPECT_EQ(router.Back, c.back) << int(c.key);
        EXPECT_EQ(router.Pause, c.pause) << int(c.key);
        EXPECT_EQ(router.Controls.Bomb, c.bomb) << int(c.key);
        EXPECT_TRUE(router.AnyPress) << int(c.key);
    }
}

TEST_F(RouterFixture, OppositeKeysCancelAndLeaveTheStick) {
    Pad().LeftStick = {0, -1};
    // W and S add up to no direction, which counts as no keyboard input: the stick keeps both Move
    // and the scheme.
    Keys()[Key::W].Held = Keys()[Key::S].Held = true;
    Frame();
    EXPECT_EQ(router.Controls.Move, Vector2(0, -1));
    EXPECT_EQ(router.Scheme, Scheme::Gamepad);
}

TEST_F(RouterFixture, MouseAimsOnlyWhenNothingElseDid) {
    // A click half a pixel from the ship confirms but cannot aim.
    Mouse().Position = ship + Vector2(0.5f, 0);
    Mouse().Left = {true, true};
    Frame();
    EXPECT_TRUE(router.Confirm && router.AnyPress);
    EXPECT_EQ(*router.TapPosition, ship + Vector2(0.5f, 0));
    EXPECT_TRUE(router.Controls.Aim.IsZero());
    EXPECT_EQ(router.Scheme, Scheme::KeyboardMouse);

    // Held without motion under the gamepad scheme: nothing.
    Mouse().Position = ship + Vector2(100, 0);
    // This frame absorbs the jump to the new position, so the next one sees a held button and no
    // motion.
    Frame();
    router.Scheme = Scheme::Gamepad;
    Frame();
    EXPECT_TRUE(router.Controls.Aim.IsZero());
    EXPECT_EQ(router.Scheme, Scheme::Gamepad);

    // Moving 3 pixels while held aims at the pointer and takes the scheme.
    Mouse().Position = ship + Vector2(100, 3);
    Frame();
    // The offset (100, 3) normalizes to x = 0.9996, hence the wider tolerance.
    EXPECT_NEAR(router.Controls.Aim.x, 1, 1e-3f);
    EXPECT_EQ(router.Scheme, Scheme::KeyboardMouse);

    // The arrows win over a moving mouse.
    Keys()[Key::Down].Held = true;
    // A jump of 200 pixels is clearly motion, and without the arrow it would aim left.
    Mouse().Position = ship + Vector2(-100, 30);
    Frame();
    EXPECT_EQ(router.Controls.Aim, Vector2(0, -1));

    Mouse().Right.Pressed = true;
    Frame();
    EXPECT_TRUE(router.Controls.Bomb);
}
