/*
 * Feeds made-up SDL events and virtual joysticks to an offscreen platform and checks the input
 * state it reports frame by frame. The fixture's helpers push events onto SDL's queue, where they
 * wait until Frame() calls BeginFrame, which turns them into the state read through In(). A check
 * therefore has to follow the Frame() that took in its events. The pad tests drive devices through
 * joystick handles of their own, and the last test covers frame pacing with its own platforms.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "SdlTestSupport.h"

using namespace Orvex::Platform;

namespace {

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        platform = OrvexTest::OpenOffscreen(64, 48, &why);
        ORVEX_REQUIRE_PLATFORM(platform, why);
    }
    FrameEvents Frame() { return platform->BeginFrame(); }
    const IInput& In() { return platform->Input(); }

    // Scancode and keysym are separate so that a test can pair a key position with another letter.
    // SDL_PushEvent copies the event, so the local may go out of scope.
    static void Key(SDL_Scancode sc, SDL_Keycode sym, bool down, bool repeat = false, uint16_t mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void Mouse(int x, int y, int button = 0, bool down = false) {
        SDL_Event e{};
        if (button == 0) {
            e.type = SDL_MOUSEMOTION;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = static_cast<uint8_t>(button);
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    // Takes SDL's normalised coordinates, 0 to 1 across the window from the top left, so 0.25,
    // 0.25 in this 64 by 48 window is pixel 16, 12 from the top.
    static void Finger(uint32_t type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void Window(uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }

    std::unique_ptr<Sdl::SdlPlatform> platform;
};

} // namespace

TEST_F(SdlInputTest, KeysHeldPressedAndTappedWithinOneFrame) {
    Frame();
    ASSERT_NE(In().Keyboard(), nullptr);
    // W gets no key-up anywhere in this test: the repeat check and the focus-loss check below both
    // rely on it still being down.
    Key(SDL_SCANCODE_W, SDLK_w, true);
    Key(SDL_SCANCODE_SPACE, SDLK_SPACE, true); // down and up inside one frame
    Key(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
    Frame();
    const KeyboardState& k = *In().Keyboard();
    EXPECT_TRUE(k[Key::W].Held);
    EXPECT_TRUE(k[Key::W].Pressed);
    EXPECT_TRUE(k[Key::Space].Pressed) << "a tap inside one frame still counts";
    EXPECT_FALSE(k[Key::Space].Held);
    EXPECT_TRUE(k.AnyPressed);

    Key(SDL_SCANCODE_W, SDLK_w, true, /*repeat*/ true);
    Frame();
    EXPECT_TRUE(In().Keyboard()->Keys[static_cast<size_t>(Key::W)].Held);
    EXPECT_FALSE((*In().Keyboard())[Key::W].Pressed) << "auto-repeat is not a new press";
    EXPECT_FALSE(In().Keyboard()->AnyPressed);

    // Unnamed keys still count as "any key"; named letters follow the layout's letter.
    Key(SDL_SCANCODE_F5, SDLK_F5, true);
    // This position carries the letter M on a French AZERTY layout. Key::M firing shows that the
    // keysym, not the scancode, picks a named letter.
    Key(SDL_SCANCODE_SEMICOLON, SDLK_m, true);
    Frame();
    EXPECT_TRUE(In().Keyboard()->AnyPressed);
    EXPECT_TRUE((*In().Keyboard())[Key::M].Pressed);

    // Losing focus releases everything held and reports the focus loss.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(Frame().FocusLost);
    EXPECT_FALSE((*In().Keyboard())[Key::W].Held);
}

TEST_F(SdlInputTest, AltEnterIsFullscreenNotConfirm) {
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, false, KMOD_LALT);
    Frame();
    EXPECT_FALSE((*In().Keyboard())[Key::Enter].Pressed);
    // The key-up comes first so that the next key-down is a fresh press, this time without Alt in
    // its modifiers.
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    Frame();
    EXPECT_TRUE((*In().Keyboard())[Key::Enter].Pressed);
}

TEST_F(SdlInputTest, MouseInPixelsFromBottomLeft) {
    Mouse(10, 5);
    Frame();
    ASSERT_NE(In().Mouse(), nullptr);
    // The flip is height minus y: 48 - 5 = 43, and the press at y 40 below gives 48 - 40 = 8.
    EXPECT_EQ(In().Mouse()->Position, Vector2(10, 43)) << "y runs up from the bottom edge";
    // No motion event is sent here, so the new position has to come from the button events. Left
    // goes down and up within the frame while right stays down.
    Mouse(20, 40, SDL_BUTTON_LEFT, true);
    Mouse(20, 40, SDL_BUTTON_LEFT, false);
    Mouse(20, 40, SDL_BUTTON_RIGHT, true);
    Frame();
    const MouseState& m = *In().Mouse();
    EXPECT_EQ(m.Position, Vector2(20, 8));
    EXPECT_TRUE(m.Left.Pressed);
    EXPECT_FALSE(m.Left.Held);
    EXPECT_TRUE(m.Right.Pressed && m.Right.Held);
    Frame();
    EXPECT_FALSE(In().Mouse()->Right.Pressed);
    EXPECT_TRUE(In().Mouse()->Right.Held);

    // Mouse events that SDL synthesises from touches are not the mouse.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // This id is how SDL marks a mouse event made from a touch. The Mouse helper leaves the field
    // at 0, so the event is built by hand.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_FALSE(In().Mouse()->Left.Pressed);
}

TEST_F(SdlInputTest, FingersKeepIdsAndPassThroughEveryPhase) {
    Frame();
    EXPECT_EQ(In().Touchscreen(), nullptr) << "no touchscreen until a finger shows one exists";
    Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);
    Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
    Frame();
    ASSERT_NE(In().Touchscreen(), nullptr);
    auto t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Began);
    // 0.25 * 64 = 16 across; 0.25 * 48 = 12 from the top, which is 48 - 12 = 36 from the bottom.
    EXPECT_EQ(t[0].Position, Vector2(16, 36));
    const int32_t first = t[0].Id, second = t[1].Id;
    EXPECT_NE(first, second);

    Finger(SDL_FINGERMOTION, 9, 0.75f, 0.5f);
    Frame();
    t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Stationary);
    EXPECT_EQ(t[1].Phase, TouchPhase::Moved);
    EXPECT_EQ(t[1].Position, Vector2(48, 24));
    EXPECT_EQ(t[1].Id, second);

    Finger(SDL_FINGERUP, 7, 0.3f, 0.25f);
    Frame();
    t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Ended) << "an ended finger is listed in its last frame";
    EXPECT_EQ(t[0].Id, first);
    Frame();
    t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 1u);
    // With finger 7 gone, finger 9 has moved from slot 1 to slot 0. A touch must be followed by
    // its Id, not by its index.
    EXPECT_EQ(t[0].Id, second);

    // Down and up inside one frame: began now, ended next frame, at the lift position.
    Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f);
    Finger(SDL_FINGERUP, 7, 0.2f, 0.1f);
    Frame();
    t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].Phase, TouchPhase::Began);
    // SDL's finger id is 7 both times, so the reported Id has to be numbered per touch, not taken
    // straight from SDL.
    EXPECT_NE(t[1].Id, first) << "a new touch gets a new id";
    Frame();
    t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].Phase, TouchPhase::Ended);
    // 0.2 * 64 = 12.8 is where the finger lifted; 0.1 * 64 = 6.4 is where it went down.
    EXPECT_NEAR(t[1].Position.x, 12.8f, 1e-4f);

    // Focus loss cancels the fingers still down.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    t = In().Touchscreen()->Active();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Phase, TouchPhase::Canceled);
    Frame();
    // The touchscreen stays present with a count of 0, whereas before the first finger the pointer
    // itself was null.
    EXPECT_EQ(In().Touchscreen()->Count, 0);
}

TEST_F(SdlInputTest, TooManyFingersAreIgnoredNotOverrun) {
    // Five more fingers than there are slots go down in one frame, each under its own id, so none
    // can pass as a repeat of another.
    for (int i = 0; i < TouchscreenState::MaxTouches + 5; ++i) Finger(SDL_FINGERDOWN, 100 + i, 0.5f, 0.5f);
    Frame();
    EXPECT_EQ(In().Touchscreen()->Count, TouchscreenState::MaxTouches);
}

TEST_F(SdlInputTest, WindowEventsBecomeFrameEvents) {
    Window(SDL_WINDOWEVENT_MINIMIZED);
    FrameEvents e = Frame();
    EXPECT_TRUE(e.Paused);
    EXPECT_FALSE(e.Quit);
    Window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(Frame().Quit);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    EXPECT_TRUE(Frame().Quit);
}

TEST_F(SdlInputTest, VirtualGamepadPluggedInAndOutMidRun) {
    Frame();
    EXPECT_EQ(In().Gamepad(), nullptr);

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // Declared as a game controller with the full set of axes and buttons, so that the
    // SDL_CONTROLLER_ constants can serve as raw axis and button numbers below.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Orvex test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) GTEST_SKIP() << "SDL cannot attach a virtual joystick: " << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr) << SDL_GetError();

    Frame();
    ASSERT_NE(In().Gamepad(), nullptr) << "the next frame sees the new pad";

    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);
    Frame();
    const GamepadState* g = In().Gamepad();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE((*g)[PadButton::South].Pressed);
    EXPECT_TRUE((*g)[PadButton::South].Held);
    EXPECT_TRUE((*g)[PadButton::RightTrigger].Pressed) << "a trigger past its threshold is a press";
    EXPECT_FALSE((*g)[PadButton::LeftTrigger].Held);
    // SDL axes run from -32768 to 32767 with y growing downward. Both extremes must land within
    // 0.001 of 1 once y is flipped.
    EXPECT_NEAR(g->LeftStick.x, 1.0f, 1e-3f);
    EXPECT_NEAR(g->LeftStick.y, 1.0f, 1e-3f) << "stick y grows upward";
    EXPECT_EQ(g->Dpad, Vector2(0, 1));

    // Held, not pressed again; a trigger easing off only a little stays down.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 14000);
    Frame();
    g = In().Gamepad();
    EXPECT_FALSE((*g)[PadButton::South].Pressed);
    EXPECT_TRUE((*g)[PadButton::South].Held);
    // The axis at 20000 made the press, and at 14000 it still holds. Releasing later than pressing
    // keeps a trigger resting near the threshold from firing again and again.
    EXPECT_TRUE((*g)[PadButton::RightTrigger].Held);
    EXPECT_FALSE((*g)[PadButton::RightTrigger].Pressed);

    // Unplugged mid-press: the next frame has no pad, and nothing crashes.
    SDL_JoystickClose(joy);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    Frame();
    EXPECT_EQ(In().Gamepad(), nullptr);
    Frame();
    EXPECT_EQ(In().Gamepad(), nullptr);

    // Plugged in again, it works again.
    const int again = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(again, 0);
    joy = SDL_JoystickOpen(again);
    Frame();
    ASSERT_NE(In().Gamepad(), nullptr);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
    Frame();
    EXPECT_TRUE((*In().Gamepad())[PadButton::Start].Pressed);
    SDL_JoystickClose(joy);
    // The virtual pad belongs to SDL, not to the fixture, so the test detaches it and runs one
    // more frame for the platform to notice.
    SDL_JoystickDetachVirtual(again);
    Frame();
}

namespace {

// What RecordRumble last received and how often it ran. The joystick descriptor carries a raw
// pointer to it, so it must outlive the attached pad.
struct Motors {
    int Calls = 0;
    Uint16 Low = 0, High = 0;
};

int SDLCALL RecordRumble(void* user, Uint16 low, Uint16 high) {
    auto& m = *static_cast<Motors*>(user);
    ++m.Calls;
    m.Low = low;
    m.High = high;
    return 0;
}

// Device indices shift as pads go; a pad is detached by whichever index it has now.
void Unplug(SDL_Joystick* j) {
    // The instance id stays with the device while indices shift, and must be read before the close
    // makes j invalid.
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
        }
}

} // namespace

// Two pads, one with motors: rumble reaches the one that has them; unplugging the pad
// that was not played with loses nothing, unplugging the one in use (or the last) does.
TEST_F(SdlInputTest, RumbleReachesPadsWithMotorsAndLosingThePadInUseIsReported) {
    Frame();
    EXPECT_FALSE(platform->Input().CanRumble());
    platform->Input().Rumble(1, 1, 0.2f); // no pad at all: nothing happens

    Motors motors;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Orvex test pad, no motors";
    const int plain = SDL_JoystickAttachVirtualEx(&desc);
    if (plain < 0) GTEST_SKIP() << "SDL cannot attach a virtual joystick: " << SDL_GetError();
    SDL_Joystick* a = SDL_JoystickOpen(plain);
    Frame();
    EXPECT_FALSE(platform->Input().CanRumble());
    platform->Input().Rumble(1, 1, 0.2f);

    desc.name = "Orvex test pad, motors";
    // The descriptor is reused, but the first pad was attached while Rumble was still null, which
    // is what leaves that pad without motors.
    desc.Rumble = RecordRumble;
    desc.userdata = &motors;
    const int rumbling = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(rumbling, 0) << SDL_GetError();
    SDL_Joystick* b = SDL_JoystickOpen(rumbling);
    Frame();
    ASSERT_TRUE(platform->Input().CanRumble());
    platform->Input().Rumble(1.0f, 0.5f, 0.3f);
    // Exactly one call: the requests made before this pad arrived were not saved up for it.
    EXPECT_EQ(motors.Calls, 1);
    EXPECT_EQ(motors.Low, 65535);
    // 0.5 * 65535 = 32767.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(motors.High, 32767, 1);
    platform->Input().Rumble(std::nanf(""), 7, -1); // nonsense is clamped, not passed on
    // NaN becomes 0 and 7 becomes full strength. Both differ from the values recorded just before,
    // so a dropped call would show.
    EXPECT_EQ(motors.Low, 0);
    EXPECT_EQ(motors.High, 65535);

    // Play with the pad with motors, then pull the other one: nothing lost.
    SDL_JoystickSetVirtualButton(b, SDL_CONTROLLER_BUTTON_A, 1);
    // This frame takes in the press that makes b the pad in use, so it has to run before a is
    // pulled.
    EXPECT_FALSE(Frame().GamepadLost);
    Unplug(a);
    EXPECT_FALSE(Frame().GamepadLost) << "an idle pad went";
    EXPECT_FALSE(Frame().GamepadLost);
    ASSERT_NE(In().Gamepad(), nullptr);
    Unplug(b);
    EXPECT_TRUE(Frame().GamepadLost) << "the pad in use went";
    EXPECT_FALSE(Frame().GamepadLost) << "reported once";
    EXPECT_FALSE(platform->Input().CanRumble());
}

// Vsync that is accepted but does not wait (as on SDL's offscreen driver) gets a frame cap
// of the display's rate, 240 when it does not say; tools and tests are never capped.
TEST(SdlFramePacing, VsyncThatDoesNotWaitIsReplacedByAFrameCap) {
    std::string why;
    auto tool = OrvexTest::OpenOffscreen(64, 48, &why);
    ORVEX_REQUIRE_PLATFORM(tool, why);
    tool->System().SetVsync(true);
    for (int i = 0; i < 80; ++i) {
        tool->BeginFrame();
        tool->EndFrame();
    }
    EXPECT_EQ(tool->FrameCap(), 0);
    // SDL's video state is shared by the whole process, so the first platform goes before the
    // second opens.
    tool.reset();

    Sdl::SdlOptions o;
    o.Width = 64;
    o.Height = 48;
    o.Audio = false;
    auto game = Sdl::SdlPlatform::Create(o, &why);
    ASSERT_NE(game, nullptr) << why;
    game->System().SetVsync(true);
    // The cap may take several frames to appear: the loop allows 80, as many as the tool ran above
    // without getting one, and ends once it is set.
    for (int i = 0; i < 80 && game->FrameCap() == 0; ++i) {
        game->BeginFrame();
        game->EndFrame();
    }
    ASSERT_GT(game->FrameCap(), 0) << "empty frames flew far faster than any display";
    EXPECT_LE(game->FrameCap(), 240);
    game->System().SetTargetFrameRate(30);
    EXPECT_EQ(game->FrameCap(), 30) << "a target frame rate wins";
    // Both sources of a cap are cleared, the target by 0 and the vsync fallback by turning vsync
    // off, which leaves 0, meaning uncapped.
    game->System().SetTargetFrameRate(0);
    game->System().SetVsync(false);
    EXPECT_EQ(game->FrameCap(), 0) << "vsync off by choice is uncapped";
}
