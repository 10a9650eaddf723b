// The browser input's event-to-snapshot rules, natively: WebInput is plain C++.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/web/WebInput.h"

namespace Orvex::Platform::Web {
namespace {

void Step(WebInput& in, std::span<const PadSample> pads = {}) { in.BeginFrame(pads); }

TEST(WebInput, KeyDownAndUpBetweenFramesStillCountsAsPressedOnce) {
    WebInput in;
    in.QueueKey(Key::Enter, true, false);
    in.QueueKey(Key::Enter, false, false);
    Step(in);
    EXPECT_TRUE((*in.Keyboard())[Key::Enter].Pressed);
    EXPECT_FALSE((*in.Keyboard())[Key::Enter].Held);
    EXPECT_TRUE(in.Keyboard()->AnyPressed);
    Step(in);
    EXPECT_FALSE((*in.Keyboard())[Key::Enter].Pressed);

    // Auto-repeat is not a new press, and an unmapped key is only "any key".
    in.QueueKey(Key::W, true, false);
    Step(in);
    in.QueueKey(Key::W, true, true);
    in.QueueKey(std::nullopt, true, true);
    Step(in);
    EXPECT_TRUE((*in.Keyboard())[Key::W].Held);
    EXPECT_FALSE((*in.Keyboard())[Key::W].Pressed);
    EXPECT_FALSE(in.Keyboard()->AnyPressed);
}

TEST(WebInput, DomKeysMapByPositionOrByLetter) {
    struct Case {
        const char* Code;
        const char* Key;
        std::optional<Platform::Key> Want;
    };
    const Case cases[] = {
        {"KeyW", "z", Key::W},            // AZERTY's Z sits where W is
        {"KeyQ", "a", std::nullopt},      // the A letter on the Q position is not "A" for movement
        {"KeyA", "q", Key::A},            // ...and the position wins over the letter
        {"Semicolon", "m", Key::M},       // AZERTY's M: the mnemonic follows the letter
        {"KeyP", "P", Key::P},
        {"NumpadEnter", "Enter", Key::KeypadEnter},
        {"F5", "F5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MapDomKey(c.Code, c.Key), c.Want) << c.Code << " " << c.Key;
}

TEST(WebInput, FingersKeepTheirIdsAndEndedOnesStayListedForTheirFrame) {
    WebInput in;
    in.QueueTouch(500, TouchPhase::Began, {10, 10});
    in.QueueTouch(501, TouchPhase::Began, {90, 10});
    Step(in);
    auto t = in.Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    const int32_t first = t[0].Id, second = t[1].Id;
    EXPECT_NE(first, second);

    in.QueueTouch(500, TouchPhase::Ended, {12, 10});
    Step(in);
    t = in.Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Ended);
    EXPECT_EQ(t[0].Position.x, 12);
    EXPECT_EQ(t[1].Phase, TouchPhase::Stationary);

    Step(in);
    t = in.Touchscreen()->Active();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Id, second);

    // The browser reuses its identifier for a new finger: it is a new finger to the game.
    in.QueueTouch(500, TouchPhase::Began, {10, 10});
    Step(in);
    t = in.Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NE(t[1].Id, first);
    EXPECT_NE(t[1].Id, second);
}

TEST(WebInput, ATapInsideOneFrameIsBeganThenEnded) {
    WebInput in;
    in.QueueTouch(1, TouchPhase::Began, {5, 5});
    in.QueueTouch(1, TouchPhase::Ended, {6, 5});
    Step(in);
    auto t = in.Touchscreen()->Active();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Began);
    EXPECT_EQ(t[0].Position.x, 5);
    Step(in);
    t = in.Touchscreen()->Active();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Ended);
    EXPECT_EQ(t[0].Position.x, 6);
    Step(in);
    EXPECT_TRUE(in.Touchscreen()->Active().empty());
}

TEST(WebInput, ExtraFingersAndStrayEventsAreIgnored) {
    WebInput in;
    for (int i = 0; i < TouchscreenState::MaxTouches + 3; ++i) in.QueueTouch(i, TouchPhase::Began, {0, 0});
    in.QueueTouch(999, TouchPhase::Ended, {0, 0}); // never began
    Step(in);
    EXPECT_EQ(in.Touchscreen()->Count, TouchscreenState::MaxTouches);
}

TEST(WebInput, LosingFocusReleasesEverythingHeld) {
    WebInput in;
    in.QueueKey(Key::Right, true, false);
    in.QueueMouseButton(0, true, {1, 1});
    in.QueueTouch(3, TouchPhase::Began, {1, 1});
    Step(in);
    in.QueueFocusLost();
    Step(in);
    EXPECT_FALSE((*in.Keyboard())[Key::Right].Held);
    EXPECT_FALSE(in.Mouse()->Left.Held);
    ASSERT_EQ(in.Touchscreen()->Count, 1);
    EXPECT_EQ(in.Touchscreen()->Touches[0].Phase, TouchPhase::Canceled);
    Step(in);
    EXPECT_EQ(in.Touchscreen()->Count, 0);
}

TEST(WebInput, PadsMapTheStandardLayoutFlipStickYAndDebounceTriggers) {
    WebInput in;
    Step(in);
    EXPECT_EQ(in.Gamepad(), nullptr);

    PadSample p;
    p.Axes = {0.5f, -1.0f, 0, 0.25f};
    p.Buttons[3] = 1;  // north
    p.Buttons[12] = 1; // d-pad up
    p.Buttons[7] = 0.6f;
    std::vector<PadSample> pads{p};
    Step(in, pads);
    const GamepadState* g = in.Gamepad();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->LeftStick.x, 0.5f);
    EXPECT_EQ(g->LeftStick.y, 1.0f);
    EXPECT_EQ(g->RightStick.y, -0.25f);
    EXPECT_TRUE((*g)[PadButton::North].Pressed);
    EXPECT_EQ(g->Dpad.y, 1);
    EXPECT_TRUE((*g)[PadButton::RightTrigger].Pressed);

    // Between the two thresholds a pulled trigger stays down and a released one stays up.
    const float travel[] = {0.4f, 0.2f, 0.4f, 0.5f};
    const bool held[] = {true, false, false, true};
    for (size_t i = 0; i < 4; ++i) {
        pads[0].Buttons[7] = travel[i];
        Step(in, pads);
        EXPECT_EQ((*in.Gamepad())[PadButton::RightTrigger].Held, held[i]) << i;
    }
    EXPECT_TRUE((*in.Gamepad())[PadButton::RightTrigger].Pressed);
    EXPECT_FALSE((*in.Gamepad())[PadButton::North].Pressed); // still held, not pressed again
}

TEST(WebInput, SeveralPadsCombineTheirLevels) {
    WebInput in;
    PadSample a, b;
    a.Buttons[0] = 1;    // south
    a.Buttons[6] = 0.4f; // left trigger, not far enough alone
    a.Buttons[13] = 1;   // d-pad down
    a.Axes = {0.2f, 0, 0, 0};
    b.Buttons[6] = 0.7f;
    b.Buttons[12] = 1; // d-pad up: cancels a's down
    b.Buttons[15] = 1; // d-pad right
    b.Axes = {0, 0, 0.9f, 0};
    const std::vector<PadSample> pads{a, b};
    Step(in, pads);
    const GamepadState* g = in.Gamepad();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE((*g)[PadButton::South].Pressed);
    EXPECT_TRUE((*g)[PadButton::LeftTrigger].Held) << "the furthest trigger counts";
    EXPECT_EQ(g->Dpad, Vector2(1, 0));
    EXPECT_EQ(g->RightStick.x, 0.9f);
    EXPECT_EQ(g->LeftStick.x, 0.0f) << "both sticks come from the most deflected pad";

    // The pad holding south goes away while the other takes it up: held throughout, no new press.
    std::vector<PadSample> other{b};
    other[0].Buttons[0] = 1;
    Step(in, other);
    EXPECT_TRUE((*in.Gamepad())[PadButton::South].Held);
    EXPECT_FALSE((*in.Gamepad())[PadButton::South].Pressed);
}

} // namespace
// Slots as the Gamepad API numbers them: losing the slot in use, or the last pad, is news once.
TEST(PadPresence, TellsWhenThePadInUseGoes) {
    struct Frame {
        uint32_t Connected;
        int Used;
        bool Lost;
    };
    const Frame frames[] = {
        {0b00, -1, false}, // nothing yet
        {0b01, -1, false}, // pad 0 plugged in
        {0b00, -1, true},  // and out, never used: it was the only one
        {0b11, -1, false},
        {0b11, 1, false},  // pad 1 plays
        {0b10, -1, false}, // the idle pad 0 goes
        {0b10, -1, false},
        {0b00, -1, true},  // pad 1 goes
        {0b00, -1, false}, // once
        {0b101, 2, false},
        {0b001, -1, true}, // the pad in use goes though another stays
        {0b000, -1, true}, // then the last one
    };
    PadPresence p;
    int n = 0;
    for (const Frame& f : frames) EXPECT_EQ(p.Update(f.Connected, f.Used), f.Lost) << "frame " << n++;
}

TEST(WebInput, RumbleGoesThroughTheHookOnlyWithAPadThatCan) {
    static std::vector<float> calls;
    calls.clear();
    WebInput in;
    auto hook = [](float low, float high, float seconds) { calls.insert(calls.end(), {low, high, seconds}); };
    in.SetRumble(hook, true);
    in.Rumble(1, 1, 1);
    EXPECT_FALSE(in.CanRumble()) << "no pad";
    PadSample pad;
    Step(in, std::span<const PadSample>(&pad, 1));
    EXPECT_TRUE(in.CanRumble());
    in.Rumble(0.5f, 0.25f, 0.3f);
    EXPECT_EQ(calls, (std::vector<float>{0.5f, 0.25f, 0.3f}));
    in.SetRumble(hook, false);
    in.Rumble(1, 1, 1);
    EXPECT_FALSE(in.CanRumble());
    EXPECT_EQ(calls.size(), 3u);
}

} // namespace Orvex::Platform::Web
