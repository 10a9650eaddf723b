// The bookkeeping both event-driven backends share, fed directly: frames of
// events in, snapshots out.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FrameClock.h"
#include "platform/InputTracker.h"
#include "platform/TouchTracker.h"

namespace Orvex::Platform {
namespace {

// A trigger goes down at 0.5 and comes up only below 0.3. With one threshold, a finger resting
// near it would produce a stream of presses.
TEST(InputTracker, TriggersHaveHysteresis) {
    struct Case {
        bool WasHeld;
        float Travel;
        bool Want;
    };
    const Case cases[] = {
        {false, 0.0f, false}, {false, 0.49f, false}, {false, 0.5f, true},  {false, 1.0f, true},
        {true, 0.5f, true},   {true, 0.3f, true},    {true, 0.29f, false}, {true, 0.0f, false},
        {false, 0.4f, false}, {true, 0.4f, true}, // between the thresholds the state stays
    };
    for (const Case& c : cases) EXPECT_EQ(TriggerHeld(c.WasHeld, c.Travel), c.Want) << c.WasHeld << " " << c.Travel;
}

// Each frame lists the key's levels in the order its events came.
TEST(InputTracker, PressesCountOncePerGoingDownEvenInsideOneFrame) {
    struct Case {
        const char* Name;
        // The outer list is frames and the inner one is events, true for down. An empty inner list
        // is a frame in which nothing happened.
        std::vector<std::vector<bool>> Frames;
        bool Held, Pressed; ///< in the last frame
    };
    const Case cases[] = {
        {"down", {{true}}, true, true},
        {"down and up in one frame", {{true, false}}, false, true},
        {"held into the next frame", {{true}, {}}, true, false},
        {"held, then down again", {{true}, {true}}, true, false},
        {"up, down, up, down in one frame", {{false, true, false, true}}, true, true},
        {"released", {{true}, {false}}, false, false},
        {"nothing", {{}}, false, false},
    };
    for (const Case& c : cases) {
        InputTracker in;
        for (const auto& frame : c.Frames) {
            // Clears the last frame's presses but keeps what is held, which is why a key held into
            // the next frame is Held and no longer Pressed.
            in.BeginFrame();
            // The last argument marks auto-repeat; false makes each of these a real key event.
            for (bool down : frame) in.KeyEvent(Key::Space, down, false);
        }
        EXPECT_EQ(in.Keyboard()[Key::Space].Held, c.Held) << c.Name;
        // For up, down, up, down the key ends held with a press. For down and up it ends released,
        // yet the press must survive, or a quick tap would be lost to code that looks once per
        // frame.
        EXPECT_EQ(in.Keyboard()[Key::Space].Pressed, c.Pressed) << c.Name;
    }
}

TEST(InputTracker, AnyKeyRepeatsMouseAndLosingFocus) {
    InputTracker in;
    in.BeginFrame();
    in.KeyEvent(std::nullopt, true, false);
    EXPECT_TRUE(in.Keyboard().AnyPressed) << "a key the game has no name for still counts";
    in.BeginFrame();
    in.KeyEvent(Key::W, true, true);
    EXPECT_FALSE(in.Keyboard().AnyPressed) << "auto-repeat is no new press";

    // The button event brings its own position, so a click is placed correctly even when no move
    // came before it.
    in.MouseButtonEvent(InputTracker::MouseButton::Right, true, {3, 4});
    EXPECT_TRUE(in.Mouse().Right.Pressed);
    EXPECT_FALSE(in.Mouse().Left.Held);
    EXPECT_EQ(in.Mouse().Position, Vector2(3, 4));
    in.MouseMove({5, 6});
    EXPECT_EQ(in.Mouse().Position, Vector2(5, 6));
    in.Touch().Down({0, 1}, {1, 1});

    // No release comes after a focus loss: nothing may stay held.
    in.LoseFocus();
    EXPECT_FALSE(in.Keyboard()[Key::W].Held);
    EXPECT_FALSE(in.Mouse().Right.Held);
    // The cancelled touch is still listed for the rest of this frame, so the game can see the
    // cancel. The next BeginFrame removes it.
    ASSERT_EQ(in.Touchscreen().Count, 1);
    EXPECT_EQ(in.Touchscreen().Touches[0].Phase, TouchPhase::Canceled);
    in.BeginFrame();
    EXPECT_FALSE(in.Mouse().Right.Pressed);
    EXPECT_EQ(in.Touchscreen().Count, 0);
}

// What one pad does in a single frame, as input for a merge case.
struct PadInput {
    std::vector<PadButton> Held;
    // These go down and up within the frame, so they should count as pressed but not as held.
    std::vector<PadButton> PressedThenReleased;
    std::vector<DpadDirection> Dpad;
    Vector2 Left, Right;
};

TEST(PadMerger, SeveralPadsActAsOne) {
    using B = PadButton;
    using D = DpadDirection;
    struct Case {
        const char* Name;
        std::vector<PadInput> Pads;
        Vector2 Dpad, Left, Right;
        std::vector<B> Held, Pressed;
    };
    const Case cases[] = {
        {"no pad", {}, {0, 0}, {}, {}, {}, {}},
        {"d-pad up", {{{}, {}, {D::Up}, {}, {}}}, {0, 1}, {}, {}, {}, {}},
        {"down and left", {{{}, {}, {D::Down, D::Left}, {}, {}}}, {-1, -1}, {}, {}, {}, {}},
        {"opposites on one pad cancel", {{{}, {}, {D::Up, D::Down, D::Right}, {}, {}}}, {1, 0}, {}, {}, {}, {}},
        {"opposites on two pads cancel, in either order",
         {{{}, {}, {D::Down, D::Left}, {}, {}}, {{}, {}, {D::Up, D::Right}, {}, {}}}, {0, 0}, {}, {}, {}, {}},
        {"sticks from the most deflected pad",
         {{{}, {}, {}, {0.5f, 0}, {0, 0.5f}}, {{}, {}, {}, {0, -0.9f}, {}}, {{}, {}, {}, {0.1f, 0}, {}}},
         {0, 0}, {0, -0.9f}, {0, 0}, {}, {}},
        {"a tie keeps the first pad", {{{}, {}, {}, {1, 0}, {}}, {{}, {}, {}, {0, 1}, {}}}, {0, 0}, {1, 0}, {}, {}, {}},
        {"buttons combine",
         {{{B::South}, {}, {}, {}, {}}, {{B::North}, {B::Start}, {}, {}, {}}},
         {0, 0}, {}, {}, {B::South, B::North}, {B::South, B::North, B::Start}},
    };
    for (const Case& c : cases) {
        // One tracker per physical pad; the merger combines them into the single state the game
        // reads.
        std::vector<PadTracker> pads(c.Pads.size());
        PadMerger merger;
        // Begin opens the merged frame, each pad is then added, and Finish returns the result. The
        // order of the pads matters for ties between sticks.
        merger.Begin();
        for (size_t i = 0; i < pads.size(); ++i) {
            const PadInput& in = c.Pads[i];
            for (B b : in.Held) pads[i].Set(b, true);
            for (B b : in.PressedThenReleased) {
                pads[i].Set(b, true);
                // The release must not wipe the press recorded just before it.
                pads[i].Set(b, false);
            }
            for (D d : in.Dpad) pads[i].SetDpad(d, true);
            merger.AddButtons(pads[i]);
            // Both sticks come from one pad. In the stick case the second pad wins with 0.9 on its
            // left stick, so the right stick reads (0, 0) even though the first pad's is at 0.5.
            merger.AddSticks(in.Left, in.Right);
        }
        // Opposite directions can sit on different pads, so the d-pad is settled across all of
        // them: down and left on one, up and right on the other, give (0, 0).
        const GamepadState& g = merger.Finish();
        EXPECT_EQ(g.Dpad, c.Dpad) << c.Name;
        EXPECT_EQ(g.LeftStick, c.Left) << c.Name;
        EXPECT_EQ(g.RightStick, c.Right) << c.Name;
        // Goes through every button and not just the listed ones, so a press that leaks onto
        // another button fails too.
        for (size_t b = 0; b < g.Buttons.size(); ++b) {
            const auto which = static_cast<B>(b);
            const bool held = std::find(c.Held.begin(), c.Held.end(), which) != c.Held.end();
            const bool pressed = std::find(c.Pressed.begin(), c.Pressed.end(), which) != c.Pressed.end();
            EXPECT_EQ(g[which].Held, held) << c.Name << " button " << b;
            EXPECT_EQ(g[which].Pressed, pressed) << c.Name << " button " << b;
        }
    }
}

TEST(PadMerger, ANewFrameStartsEmptyAndPadsForgetPresses) {
    PadTracker pad;
    // 0.6 is past the press threshold of 0.5, so this counts as going down.
    pad.SetTrigger(PadButton::LeftTrigger, 0.6f);
    pad.SetDpad(DpadDirection::Left, true);
    PadMerger m;
    m.Begin();
    m.AddButtons(pad);
    m.AddSticks({0.2f, 0}, {});
    EXPECT_TRUE(m.Finish()[PadButton::LeftTrigger].Pressed);
    // Forgets the press but keeps levels: the trigger's state stays, and the d-pad still reads
    // left below without being set again.
    pad.BeginFrame();
    pad.SetTrigger(PadButton::LeftTrigger, 0.35f); // still above the release threshold
    // Starts the merge over with the same merger. AddSticks is left out on purpose, so the 0.2
    // from the frame before would show if Begin kept it.
    m.Begin();
    m.AddButtons(pad);
    const GamepadState& g = m.Finish();
    EXPECT_TRUE(g[PadButton::LeftTrigger].Held);
    EXPECT_FALSE(g[PadButton::LeftTrigger].Pressed);
    EXPECT_EQ(g.Dpad, Vector2(-1, 0));
    EXPECT_EQ(g.LeftStick, Vector2(0, 0)) << "sticks come only from pads added this frame";
}

TEST(FrameClock, FirstFrameIsZeroThenTheGapBetweenStarts) {
    FrameClock c;
    // A negative start time means no frame has begun. The first Start then has no earlier one to
    // measure from and returns 0 instead of the whole 10 seconds.
    EXPECT_LT(c.FrameStart(), 0);
    EXPECT_EQ(c.Start(10.0), 0.0f);
    // These times are exact in binary, so plain equality works here.
    EXPECT_EQ(c.Start(10.25), 0.25f);
    EXPECT_EQ(c.Delta(), 0.25f);
    EXPECT_EQ(c.FrameStart(), 10.25);
    // Starting twice at the same time gives a gap of 0.
    EXPECT_EQ(c.Start(10.25), 0.0f);
}

// ---------------------------------------------------------------- touches

enum class Op { Down, Move, Up, Cancel, CancelAll };
// One touch event of a scripted frame. CancelAll uses only What and leaves the other fields at
// their defaults.
struct Ev {
    Op What;
    int64_t Finger = 0;
    float X = 0;
};
// What the test compares of a touch. The id is the tracker's own number, handed out from 0 in the
// order fingers go down, so finger 7 shows up as id 0.
struct Seen {
    int32_t Id;
    TouchPhase Phase;
    float X;
    // Compares x exactly, which works because the cases use small whole numbers.
    bool operator==(const Seen&) const = default;
};

// Text for failure messages, as GoogleTest cannot print Seen in a readable form by itself.
std::string Describe(const std::vector<Seen>& v) {
    std::ostringstream s;
    for (const Seen& t : v) s << "(id " << t.Id << ", phase " << static_cast<int>(t.Phase) << ", x " << t.X << ")";
    return v.empty() ? "none" : s.str();
}

TEST(TouchTracker, FingersThroughEveryPhase) {
    using P = TouchPhase;
    struct Case {
        const char* Name;
        std::vector<std::vector<Ev>> Frames;
        // Runs parallel to Frames, one list per frame, in the order the tracker reports its
        // touches.
        std::vector<std::vector<Seen>> Want; ///< after each frame
    };
    // In the tap case the finger goes down at 1 and lifts at 4 in one frame. That frame reports
    // Began at 1, the next reports Ended at 4, and the third reports nothing. Holding the lift
    // back one frame keeps either phase from being lost. A reused finger can likewise be listed
    // twice at once: the old touch as Ended under id 0 and the new one as Began under id 1.
    const Case cases[] = {
        {"down, move, still, up, gone",
         {{{Op::Down, 7, 1}}, {{Op::Move, 7, 2}}, {}, {{Op::Up, 7, 3}}, {}},
         {{{0, P::Began, 1}}, {{0, P::Moved, 2}}, {{0, P::Stationary, 2}}, {{0, P::Ended, 3}}, {}}},
        {"moved in the frame it began stays began",
         {{{Op::Down, 7, 1}, {Op::Move, 7, 2}}},
         {{{0, P::Began, 2}}}},
        {"a tap inside one frame is began, then ended where it lifted",
         {{{Op::Down, 7, 1}, {Op::Up, 7, 4}}, {}, {}},
         {{{0, P::Began, 1}}, {{0, P::Ended, 4}}, {}}},
        {"a cancelled tap inside one frame",
         {{{Op::Down, 7, 1}, {Op::Cancel, 7, 4}}, {}},
         {{{0, P::Began, 1}}, {{0, P::Canceled, 4}}}},
        {"events for unknown fingers are ignored",
         {{{Op::Move, 9, 1}, {Op::Up, 9, 1}, {Op::Down, 7, 1}, {Op::Down, 7, 5}}},
         {{{0, P::Began, 1}}}},
        {"a finger reused after its lift is a new finger",
         {{{Op::Down, 7, 1}}, {{Op::Up, 7, 1}, {Op::Down, 7, 2}}, {}},
         {{{0, P::Began, 1}}, {{0, P::Ended, 1}, {1, P::Began, 2}}, {{1, P::Stationary, 2}}}},
        {"two fingers, the first lifts",
         {{{Op::Down, 1, 1}, {Op::Down, 2, 2}}, {{Op::Up, 1, 1}}, {}},
         {{{0, P::Began, 1}, {1, P::Began, 2}}, {{0, P::Ended, 1}, {1, P::Stationary, 2}}, {{1, P::Stationary, 2}}}},
        {"a focus loss cancels the fingers down, not those already ended",
         {{{Op::Down, 1, 1}, {Op::Down, 2, 2}}, {{Op::Up, 1, 1}, {Op::CancelAll}}, {}},
         {{{0, P::Began, 1}, {1, P::Began, 2}}, {{0, P::Ended, 1}, {1, P::Canceled, 2}}, {}}},
    };
    for (const Case& c : cases) {
        // A new tracker per case, so ids start again at 0.
        TouchTracker t;
        // Must stop the test on a mismatch, since Want is indexed by frame below.
        ASSERT_EQ(c.Frames.size(), c.Want.size()) << c.Name;
        for (size_t f = 0; f < c.Frames.size(); ++f) {
            // Moves the tracker on before the frame's events: touches that already showed their
            // end are dropped, and those still down become Stationary unless a Move follows.
            t.BeginFrame();
            for (const Ev& e : c.Frames[f]) {
                // A finger is known by its device and its number. The device stays the same here,
                // so the cases differ by finger alone.
                const TouchTracker::Key k{3, e.Finger};
                switch (e.What) {
                case Op::Down: t.Down(k, {e.X, 0}); break;
                case Op::Move: t.Move(k, {e.X, 0}); break;
                case Op::Up: t.Up(k, {e.X, 0}, TouchPhase::Ended); break;
                // A cancel takes the same route as a lift and differs only in the final phase.
                case Op::Cancel: t.Up(k, {e.X, 0}, TouchPhase::Canceled); break;
                case Op::CancelAll: t.CancelAll(); break;
                }
            }
            std::vector<Seen> got;
            for (const Touch& touch : t.State().Active()) got.push_back({touch.Id, touch.Phase, touch.Position.x});
            EXPECT_EQ(got, c.Want[f]) << c.Name << ", frame " << f << ": got " << Describe(got) << ", want "
                                      << Describe(c.Want[f]);
        }
    }
}

TEST(TouchTracker, FingersBeyondTheLimitAreIgnoredAndDevicesKeepFingersApart) {
    TouchTracker t;
    t.BeginFrame();
    // Four more fingers than the limit; the extra ones must leave those already tracked alone.
    for (int i = 0; i < TouchscreenState::MaxTouches + 4; ++i) t.Down({0, i}, {static_cast<float>(i), 0});
    EXPECT_EQ(t.State().Count, TouchscreenState::MaxTouches);
    t.Up({0, TouchscreenState::MaxTouches + 1}, {}, TouchPhase::Ended); // was never tracked
    t.BeginFrame();
    // The second BeginFrame matters: a finger ended by mistake would still be listed after the
    // first one and would be gone only now.
    t.BeginFrame();
    EXPECT_EQ(t.State().Count, TouchscreenState::MaxTouches);

    TouchTracker two;
    two.BeginFrame();
    two.Down({1, 0}, {1, 0});
    two.Down({2, 0}, {2, 0}); // same finger number on another device
    EXPECT_EQ(two.State().Count, 2);
}

} // namespace
} // namespace Orvex::Platform
