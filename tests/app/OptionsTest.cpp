// The options: their stored form, the screen that sets them, and what each one changes
// (and that none of them changes the game).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "app/Options.h"
#include "app/OptionsScreen.h"
#include "audio/AudioManager.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/DrawStyle.h"

using namespace Orvex;
using App::EnemyColours;
using App::FlashLevel;
using App::GameApp;
using App::GridLevel;
using App::Options;
using App::OptionsScreen;
using App::ShakeLevel;
using Input::Action;
using Platform::Key;
using Platform::PadButton;
using State = GameApp::State;

namespace {

// Options set away from the defaults throughout, so a field that Format or Parse forgets shows up
// as a difference after a round trip.
Options Unusual() {
    Options o;
    o.MusicVolume = 3;
    o.EffectsVolume = 0;
    o.Shake = ShakeLevel::Off;
    o.Flashing = FlashLevel::Reduced;
    o.Grid = GridLevel::Calm;
    o.Fullscreen = true;
    o.Rumble = false;
    o.Colours = EnemyColours::ColourBlind;
    o.Keys.Bind(Action::Bomb, Key::B);
    o.Keys.Bind(Action::MoveUp, Key::I);
    o.Keys.Bind(Action::FireLeft, Key::Digit4);
    return o;
}

} // namespace

TEST(Options, StoredFormRoundTripsAndStartsFromTheDefaults) {
    const Options o = Unusual();
    // The second argument of Parse supplies each field that the text does not set.
    EXPECT_EQ(Options::Parse(o.Format(), Options{}), o);
    EXPECT_EQ(Options::Parse("", Options{}), Options{});
    // The defaults must win over every unusual value, which works only if Format also writes
    // fields that are at their default.
    EXPECT_EQ(Options::Parse(Options{}.Format(), Unusual()), Options{});

    // The defaults are the game as it always was, unless the system asks for less motion.
    const Options plain = Options::Defaults(false);
    EXPECT_EQ(plain, Options{});
    EXPECT_EQ(plain.ShakeScale(), 1.0f);
    EXPECT_EQ(plain.GridMotion(), 1.0f);
    // A wish for less motion changes shake, flashing and grid, and leaves the volume alone.
    // Reduced shake is half strength and a calm grid moves a quarter as much.
    const Options calm = Options::Defaults(true);
    EXPECT_EQ(calm.Shake, ShakeLevel::Reduced);
    EXPECT_EQ(calm.Flashing, FlashLevel::Reduced);
    EXPECT_EQ(calm.Grid, GridLevel::Calm);
    EXPECT_EQ(calm.MusicVolume, plain.MusicVolume);
    EXPECT_EQ(calm.ShakeScale(), 0.5f);
    EXPECT_EQ(calm.GridMotion(), 0.25f);
}

TEST(Options, EachDamagedFieldFallsBackAloneAndTheRestAreKept) {
    // The calm defaults serve as the fallback because they differ from Options{}: a damaged field
    // reset to the built-in value instead would be noticed.
    const Options d = Options::Defaults(true);
    // Every field damaged in its own way, beside good ones, unknown names and junk.
    const Options o = Options::Parse(
        "music=3;effects=11;shake=off;flashing=;grid=wobbly;fullscreen=yes;rumble=off;colours=purple;"
        "key.bomb=ESC;key.fireup=Z;key.pause=NOSUCHKEY;volume=7;junk;;=;music3;effects=-1;key.moveup",
        d);
    EXPECT_EQ(o.MusicVolume, 3);
    // Neither 11 nor the later -1 lies within the volume range, so the fallback stays.
    EXPECT_EQ(o.EffectsVolume, d.EffectsVolume);
    EXPECT_EQ(o.Shake, ShakeLevel::Off);
    EXPECT_EQ(o.Flashing, d.Flashing);
    EXPECT_EQ(o.Grid, d.Grid);
    EXPECT_EQ(o.Fullscreen, d.Fullscreen);
    EXPECT_FALSE(o.Rumble);
    EXPECT_EQ(o.Colours, d.Colours);
    EXPECT_EQ(o.Keys[Action::Bomb], Key::Space) << "a reserved key is never bound";
    EXPECT_EQ(o.Keys[Action::FireUp], Key::Z);
    EXPECT_EQ(o.Keys[Action::Pause], Key::P);
    // The last field has no = and therefore no value, so it is ignored.
    EXPECT_EQ(o.Keys[Action::MoveUp], Key::W);

    // Binary garbage and numbers in words change nothing.
    EXPECT_EQ(Options::Parse(std::string("\x01\xff=\x80;music=1e1;music= 5;music=0x5", 33), d), d);
}

TEST(Options, AStoredTableNeverGivesOneKeyTwoActions) {
    // Hand-edited: two actions on S. The later field wins and the earlier takes the freed key.
    const Options o = Options::Parse("key.moveup=S;key.movedown=S", Options{});
    // Taken in order, MoveUp first gets S, which MoveDown holds by default, and then MoveDown
    // takes it back. MoveUp has to end up on some other key.
    EXPECT_EQ(o.Keys[Action::MoveDown], Key::S);
    EXPECT_NE(o.Keys[Action::MoveUp], Key::S);
    for (int a = 0; a < Input::ActionCount; ++a)
        for (int b = a + 1; b < Input::ActionCount; ++b)
            EXPECT_NE(o.Keys.Keys[static_cast<size_t>(a)], o.Keys.Keys[static_cast<size_t>(b)]) << a << " " << b;
}

TEST(Options, SaveWritesItsOwnKeyAndLeavesTheScores) {
    Platform::Headless::HeadlessStore store;
    store.Set(App::HighScores::Key, "900,800");
    ASSERT_TRUE(store.Flush());
    // Saved beside existing scores, to show that options and scores live under separate keys.
    const Options o = Unusual();
    EXPECT_TRUE(o.Save(store));
    EXPECT_EQ(store.Flushed.at(std::string(Options::StoreKey)), o.Format());
    EXPECT_EQ(store.Flushed.at(std::string(App::HighScores::Key)), "900,800");
    EXPECT_EQ(Options::Load(store, false), o);

    store.FailWrites = true;
    // Save reports the failed write, yet the new text can still be read from the store while the
    // program runs.
    EXPECT_FALSE(Options{}.Save(store));
    EXPECT_EQ(Options::Load(store, false), Options{}) << "the run keeps what it set";
}

// ---------------------------------------------------------------- the app

namespace {

// A second app fixture, with clicks and held keys as well. The platform again comes before the
// app, so it is destroyed after it.
struct OptionsApp : ::testing::Test {
    Platform::Headless::HeadlessPlatform platform;
    std::unique_ptr<GameApp> app;

    // Can be called again in one test: the app is rebuilt and reads its options anew from the same
    // store.
    void Boot(int width = 1280, int height = 720) {
        platform.SystemState.Width = width;
        platform.SystemState.Height = height;
        platform.InputState.Keys.emplace();
        app = std::make_unique<GameApp>(platform);
    }
    // Held keys are down without counting as pressed; pressed ones are both, for this one frame.
    // The frame length is left as the platform has it, which Wait counts as 1/60 s.
    void Frame(std::initializer_list<Key> pressed = {}, std::initializer_list<Key> held = {}) {
        auto& keys = *platform.InputState.Keys;
        keys = {};
        for (Key k : held) keys[k].Held = true;
        for (Key k : pressed) {
            keys[k].Pressed = keys[k].Held = true;
            keys.AnyPressed = true;
        }
        app->Tick(platform.BeginFrame());
        platform.EndFrame();
    }
    // The empty second frame lets the key go, so pressing the same key twice gives two separate
    // steps.
    void Press(Key k) {
        Frame({k});
        Frame();
    }
    void Wait(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) Frame();
    }
    // A tap, or on the desktop a click, at a HUD point.
    void Tap(Core::Vector2 hud) {
        float h = static_cast<float>(platform.SystemState.Height);
        // The screen is 100 HUD units high with the origin in its middle. On 1280 x 720 a unit is
        // 7.2 px, so the point (10, -10) lies at (712, 288).
        Core::Vector2 px{hud.x * h / 100 + static_cast<float>(platform.SystemState.Width) / 2, hud.y * h / 100 + h / 2};
        platform.InputState.Pointer = Platform::MouseState{};
        platform.InputState.Pointer->Position = px;
        platform.InputState.Pointer->Left = {true, true};
        Frame();
        // Only the button is released; the pointer itself stays where the click was.
        platform.InputState.Pointer->Left = {};
        Frame();
    }
    // Places the rows as the app does, from its safe area and the devices present, so taps can aim
    // at rows instead of fixed points. Ask again after the page or the screen size changes.
    OptionsScreen::Layout Layout() const {
        OptionsScreen::Devices has;
        has.Keyboard = !platform.SystemState.Mobile;
        has.Fullscreen = platform.SystemState.FullscreenAllowed;
        return app->OptionsMenu().Place(app->SafeHud(), has);
    }
};

} // namespace

TEST_F(OptionsApp, TheTitleOpensTheScreenWhichChangesAppliesAndSavesOnLeaving) {
    // Existing scores, to show below that saving the options leaves them alone.
    platform.StoreState.Set(App::HighScores::Key, "500");
    Boot();
    Wait(0.5f);
    Press(Key::O);
    ASSERT_EQ(app->CurrentState(), State::Options);
    EXPECT_FALSE(app->World().Demo == false) << "the demo goes on behind";

    // Down walks the rows in the order music, effects, shake, flashing. Left and Right step a
    // value, and Enter steps it on like Right.
    Press(Key::Left); // music 90 %
    Press(Key::Down);
    Press(Key::Left); // effects 90 %
    Press(Key::Down);
    Press(Key::Right); // shake reduced
    Press(Key::Down);
    Press(Key::Enter); // flashing reduced
    EXPECT_EQ(app->CurrentOptions().MusicVolume, 9);
    EXPECT_EQ(app->CurrentOptions().EffectsVolume, 9);
    EXPECT_EQ(app->CurrentOptions().Shake, ShakeLevel::Reduced);
    EXPECT_EQ(app->CurrentOptions().Flashing, FlashLevel::Reduced);
    // The mixer follows at once, while nothing is written to the store until the screen is left.
    EXPECT_FLOAT_EQ(app->Audio().MusicLevel(), 0.9f);
    EXPECT_FLOAT_EQ(app->Audio().EffectsLevel(), 0.9f);
    EXPECT_FALSE(platform.StoreState.Flushed.count(std::string(Options::StoreKey))) << "saved on leaving, once";

    Press(Key::Escape);
    EXPECT_EQ(app->CurrentState(), State::Title);
    EXPECT_EQ(platform.StoreState.Flushed.at(std::string(Options::StoreKey)), app->CurrentOptions().Format());
    EXPECT_EQ(platform.StoreState.Values.at(std::string(App::HighScores::Key)), "500");

    // The next start reads them back.
    Platform::Headless::HeadlessPlatform again;
    // Only what was flushed is handed over, as after a real restart; values merely held in memory
    // would be lost.
    again.StoreState.Values = platform.StoreState.Flushed;
    GameApp second(again);
    EXPECT_EQ(second.CurrentOptions(), app->CurrentOptions());
}

TEST_F(OptionsApp, ThePauseOpensItAndLeavingReturnsToThePauseWithTheGameHeld) {
    Boot();
    Wait(0.5f);
    Press(Key::Enter);
    ASSERT_EQ(app->CurrentState(), State::Playing);
    Wait(0.3f);
    Press(Key::Escape);
    ASSERT_EQ(app->CurrentState(), State::Paused);
    // The pause ignores keys for its first 0.2 s, so O has to come later than that.
    Wait(0.3f);
    // Taken before the options open. Neither the half second spent there nor the way back may move
    // the game.
    const uint64_t held = app->World().StateHash();
    Press(Key::O);
    ASSERT_EQ(app->CurrentState(), State::Options);
    Wait(0.5f);
    Press(Key::Escape);
    // Escape goes back to the state the screen was opened from, not always to the title.
    EXPECT_EQ(app->CurrentState(), State::Paused);
    EXPECT_EQ(app->World().StateHash(), held);
}

TEST_F(OptionsApp, ClicksAndTapsOpenChangeAndLeave) {
    Boot();
    Wait(0.5f);
    // The title's button; elsewhere a click starts a game.
    Tap(app->SafeHud().Max() - Core::Vector2{8, 6.5f});
    ASSERT_EQ(app->CurrentState(), State::Options);
    OptionsScreen::Layout L = Layout();
    Core::Rect music = L.RowBox(0);
    // Stepping up from 10 stays at 10, without wrapping round to silence.
    Tap({L.Right - 1, music.Center().y}); // the ">"
    EXPECT_EQ(app->CurrentOptions().MusicVolume, 10) << "already at the top";
    Tap({L.Right - 16 * L.Scale, music.Center().y});
    EXPECT_EQ(app->CurrentOptions().MusicVolume, 9) << "the \"<\" steps back";
    // The label works as a button that only steps forwards, so no arrow has to be hit.
    Tap({L.Left + 2, L.RowBox(2).Center().y}); // shake: a tap on the label steps on
    EXPECT_EQ(app->CurrentOptions().Shake, ShakeLevel::Reduced);
    // BACK is the last row, so its index is taken from the row count, which depends on the devices
    // given.
    const int rows = app->OptionsMenu().RowCount(OptionsScreen::Devices{true, false, true, false, {}});
    Tap({0, L.RowBox(rows - 1).Center().y}); // BACK
    EXPECT_EQ(app->CurrentState(), State::Title);
}

TEST_F(OptionsApp, OnATallPhoneValuesStackUnderTheirLabelsAndTapsStillStep) {
    // Set before Boot, so the app is built as a phone's; Layout then also leaves out the keyboard.
    platform.SystemState.Mobile = true;
    Boot(393, 852);
    Wait(0.5f);
    Press(Key::O);
    ASSERT_EQ(app->CurrentState(), State::Options);
    OptionsScreen::Layout L = Layout();
    ASSERT_TRUE(L.Stacked);
    float music = L.RowY[0];
    // A stacked row has two lines about its RowY: the label at +0.3 of the pitch and the value at
    // -0.4. On the value line the side of the middle decides between stepping back and on.
    Tap({-2 * L.Scale, music - 0.4f * L.Pitch}); // the value line, left of the middle: "<"
    EXPECT_EQ(app->CurrentOptions().MusicVolume, 9);
    Tap({2 * L.Scale, music - 0.4f * L.Pitch});
    EXPECT_EQ(app->CurrentOptions().MusicVolume, 10);
    Tap({-2 * L.Scale, L.RowY[2] + 0.3f * L.Pitch}); // a label steps on
    EXPECT_EQ(app->CurrentOptions().Shake, ShakeLevel::Reduced);
}

TEST_F(OptionsApp, AGamepadDrivesItWithTheStickAndLeavesWithB) {
    Boot();
    platform.InputState.Pad.emplace();
    Wait(0.5f);
    // One frame with the button down and one with the whole pad at rest, so each call is a single
    // press.
    auto pad = [&](PadButton b) {
        (*platform.InputState.Pad)[b] = {true, true};
        Frame();
        *platform.InputState.Pad = {};
        Frame();
    };
    pad(PadButton::Select);
    ASSERT_EQ(app->CurrentState(), State::Options);
    // Held down, the stick steps once, then repeats.
    platform.InputState.Pad->LeftStick = {0, -1};
    // The first frame of the push steps from Music to Effects at once.
    Frame();
    EXPECT_EQ(app->OptionsMenu().Selected({}), OptionsScreen::Row::Effects);
    for (int i = 0; i < 20; ++i) Frame(); // 0.33 s: still before the repeat
    EXPECT_EQ(app->OptionsMenu().Selected({}), OptionsScreen::Row::Effects);
    // The repeat falls between 20 and 26 further frames, about 0.33 to 0.43 s after the push, and
    // steps once in that time.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(app->OptionsMenu().Selected({}), OptionsScreen::Row::Shake);
    *platform.InputState.Pad = {};
    // A frame at rest ends the stick's push, so the D-pad starts a new one and is not taken for a
    // repeat.
    Frame();
    platform.InputState.Pad->Dpad = {1, 0};
    Frame();
    EXPECT_EQ(app->CurrentOptions().Shake, ShakeLevel::Reduced);
    *platform.InputState.Pad = {};
    pad(PadButton::East);
    EXPECT_EQ(app->CurrentState(), State::Title);
}

TEST_F(OptionsApp, APadWithMotorsShowsTheRumbleRowWhichSwitchesRumbleOff) {
    Boot();
    platform.InputState.Pad.emplace();
    // The rumble row depends on the pad having motors, not merely on a pad being there.
    platform.InputState.PadRumbles = true;
    Wait(0.5f);
    // Takes a function that sets the pad, so one helper serves buttons and D-pad alike. The second
    // frame releases everything again.
    auto pad = [&](auto set) {
        set(*platform.InputState.Pad);
        Frame();
        *platform.InputState.Pad = {};
        Frame();
    };
    pad([](Platform::GamepadState& p) { p[PadButton::Select] = {true, true}; });
    ASSERT_EQ(app->CurrentState(), State::Options);
    const OptionsScreen::Devices has{true, true, true, false, Input::Scheme::Gamepad};
    EXPECT_EQ(app->OptionsMenu().RowCount(has), 10);
    // Walks down until the row is reached, so the test does not depend on where it stands in the
    // list.
    while (app->OptionsMenu().Selected(has) != OptionsScreen::Row::Rumble)
        pad([](Platform::GamepadState& p) { p.Dpad = {0, -1}; });
    pad([](Platform::GamepadState& p) { p.Dpad = {1, 0}; });
    EXPECT_FALSE(app->CurrentOptions().Rumble);
    // The option has to reach the app's own switch as well, since that is a separate value.
    EXPECT_FALSE(app->RumbleEnabled);
    pad([](Platform::GamepadState& p) { p[PadButton::East] = {true, true}; });
    ASSERT_EQ(app->CurrentState(), State::Title);
    EXPECT_NE(platform.StoreState.Flushed.at(std::string(Options::StoreKey)).find("rumble=off"), std::string::npos);

    Wait(0.5f);
    pad([](Platform::GamepadState& p) { p[PadButton::South] = {true, true}; });
    ASSERT_EQ(app->CurrentState(), State::Playing);
    // The death that shakes the screen elsewhere is sent here by hand; with the option off, no
    // rumble may be recorded.
    app->World().OnSound(Game::Sfx::PlayerDie, {});
    EXPECT_TRUE(platform.InputState.Rumbles.empty());
}

TEST_F(OptionsApp, ClosingTheGameFromTheOptionsOfAPauseKeepsItsScore) {
    Boot();
    Wait(0.5f);
    Press(Key::Enter);
    app->World().Score = 1234;
    Press(Key::Escape);
    Wait(0.3f);
    Press(Key::O);
    ASSERT_EQ(app->CurrentState(), State::Options);
    // The state is Options here, but a paused game is still waiting behind it, and its score must
    // be submitted on closing.
    app->OnQuit();
    EXPECT_EQ(app->Scores(), std::vector<int64_t>{1234});
}

TEST_F(OptionsApp, KeysAreRebound_TheHintShowsThem_AndPlayReadsThem) {
    Boot();
    Wait(0.5f);
    Press(Key::O);
    // Selected needs the devices because they decide which rows exist and so which row an index
    // means.
    const OptionsScreen::Devices has{true, false, true, false, {}};
    while (app->OptionsMenu().Selected(has) != OptionsScreen::Row::Keys) Press(Key::Down);
    // Enter on this row opens the second page, where each action has its own row.
    Press(Key::Enter);
    ASSERT_TRUE(app->OptionsMenu().OnKeysPage());
    while (app->OptionsMenu().Selected(has) != OptionsScreen::Row::Key8) Press(Key::Down); // BOMB
    Press(Key::Enter);
    ASSERT_TRUE(app->OptionsMenu().WaitingForKey());
    Press(Key::M); // reserved: still waiting (and muted)
    EXPECT_TRUE(app->OptionsMenu().WaitingForKey());
    Press(Key::B);
    EXPECT_FALSE(app->OptionsMenu().WaitingForKey());
    EXPECT_EQ(app->CurrentOptions().Keys[Action::Bomb], Key::B);
    // The options and the input router each hold a set of bindings, and a change must reach both.
    EXPECT_EQ(app->Input().Keys[Action::Bomb], Key::B);
    // Esc while waiting cancels, then leaves the keys page, then the screen.
    Press(Key::Enter);
    Press(Key::Escape);
    EXPECT_EQ(app->CurrentOptions().Keys[Action::Bomb], Key::B);
    Press(Key::Escape);
    EXPECT_FALSE(app->OptionsMenu().OnKeysPage());
    Press(Key::Escape);
    ASSERT_EQ(app->CurrentState(), State::Title);

    App::HintText buf;
    // The default bindings, where the arrow keys are named as a group and not one by one.
    EXPECT_EQ(App::KeyboardHint(Input::KeyBindings{}, buf), "WASD MOVE   MOUSE OR ARROWS FIRE   SPACE BOMB   M MUTE");
    EXPECT_EQ(App::KeyboardHint(app->CurrentOptions().Keys, buf), "WASD MOVE   MOUSE OR ARROWS FIRE   B BOMB   M MUTE");
    Options o = app->CurrentOptions();
    o.Keys.Bind(Action::FireUp, Key::I);
    o.Keys.Bind(Action::FireLeft, Key::J);
    o.Keys.Bind(Action::FireDown, Key::K);
    o.Keys.Bind(Action::FireRight, Key::L);
    // A key with a longer name changes the form of its group: the moves are now parted by slashes,
    // while the single letters IJKL still run together.
    o.Keys.Bind(Action::MoveLeft, Key::LeftControl);
    EXPECT_EQ(App::KeyboardHint(o.Keys, buf), "W/LCTRL/S/D MOVE   MOUSE OR IJKL FIRE   B BOMB   M MUTE");

    Wait(0.5f);
    Press(Key::Enter);
    ASSERT_EQ(app->CurrentState(), State::Playing);
    Wait(0.3f);
    // Compared with the count at the start, so the test does not depend on how many bombs a game
    // gives.
    const int bombs = app->World().Bombs;
    Press(Key::Space);
    EXPECT_EQ(app->World().Bombs, bombs) << "Space no longer bombs";
    Press(Key::B);
    EXPECT_EQ(app->World().Bombs, bombs - 1);
}

TEST_F(OptionsApp, RowsFollowWhatTheMachineHas) {
    platform.SystemState.FullscreenAllowed = false;
    platform.SystemState.Mobile = true;
    Boot(852, 393);
    // RowCount goes by the devices passed in, not by the platform, so one app can answer for both
    // machines. Three of the ten rows are missing on the phone.
    OptionsScreen::Devices phone{false, false, false, false, Input::Scheme::Touch};
    OptionsScreen::Devices desktop{true, true, true, false, Input::Scheme::KeyboardMouse};
    EXPECT_EQ(app->OptionsMenu().RowCount(phone), 7);
    EXPECT_EQ(app->OptionsMenu().RowCount(desktop), 10);

    // Fullscreen is the window's: the row shows it and switches it.
    platform.SystemState.FullscreenAllowed = true;
    platform.SystemState.Mobile = false;
    Boot();
    Wait(0.5f);
    Press(Key::O);
    while (app->OptionsMenu().Selected({true, false, true, false, {}}) != OptionsScreen::Row::Fullscreen)
        Press(Key::Down);
    Press(Key::Enter);
    EXPECT_TRUE(platform.SystemState.IsFullscreen);
    // The window changes behind the screen's back. Switching from the remembered "on" would now
    // turn it off; switching from the window's real state turns it on.
    platform.SystemState.IsFullscreen = false; // F11 meanwhile
    Press(Key::Right);
    EXPECT_TRUE(platform.SystemState.IsFullscreen) << "switches from what the window is";
}

TEST_F(OptionsApp, BothPagesFitTheSafeAreaInEveryShape) {
    struct Case { int w, h; Core::Rect safe; };
    // Safe areas are given in pixels: a tall and a flat phone with insets, a desktop, a very wide
    // and a very narrow window.
    const Case cases[] = {
        {393, 852, {0, 34, 393, 759}}, {852, 393, {47, 21, 758, 372}}, {1280, 720, {0, 0, 1280, 720}},
        {3840, 600, {0, 0, 3840, 600}}, {300, 1200, {0, 0, 300, 1200}},
    };
    for (const Case& c : cases) {
        platform.SystemState.Safe = c.safe;
        Boot(c.w, c.h);
        Wait(0.5f);
        Press(Key::O);
        // The main page comes first, because the keys page is reached from it in the same app.
        for (bool keysPage : {false, true}) {
            if (keysPage) {
                while (!app->OptionsMenu().OnKeysPage()) {
                    Press(Key::Up); // from the top, the last row, then the keys row above it
                    Press(Key::Up);
                    Press(Key::Enter);
                }
            }
            // DrawnBounds describes what was last drawn, so the page just opened needs a frame
            // first.
            Frame();
            Core::Rect d = app->OptionsMenu().DrawnBounds();
            Core::Rect s = app->SafeHud();
            // Shrinking everything would also fit, so a minimum width is asked for. The 393 x 852
            // phone is about 46 units wide and needs over 32; the 3840 x 600 window is 640 wide
            // and needs just 80.
            EXPECT_GT(d.width, std::min(0.7f * s.width, 80.0f)) << c.w << "x" << c.h << " is not squeezed";
            EXPECT_GE(d.XMin(), s.XMin()) << c.w << "x" << c.h << " keys " << keysPage;
            EXPECT_LE(d.XMax(), s.XMax()) << c.w << "x" << c.h << " keys " << keysPage;
            EXPECT_GE(d.YMin(), s.YMin()) << c.w << "x" << c.h << " keys " << keysPage;
            EXPECT_LE(d.YMax(), s.YMax()) << c.w << "x" << c.h << " keys " << keysPage;
        }
    }
}

TEST_F(OptionsApp, TheSystemsReducedMotionWishStartsCalmUnlessStoredOtherwise) {
    platform.SystemState.ReducedMotion = true;
    Boot();
    EXPECT_EQ(app->CurrentOptions(), Options::Defaults(true));
    EXPECT_EQ(app->Style().GridMotion, 0.25f);
    EXPECT_LT(app->Style().Flash, 1.0f);
    EXPECT_EQ(app->Style().Sparks, 0.5f);

    // Stored fields win over the system's wish, and those not stored still follow it: shake is
    // full again while the grid stays calm.
    platform.StoreState.Values[std::string(Options::StoreKey)] = "shake=full;music=4";
    Boot();
    EXPECT_EQ(app->CurrentOptions().Shake, ShakeLevel::Full);
    EXPECT_EQ(app->CurrentOptions().Grid, GridLevel::Calm);
    EXPECT_FLOAT_EQ(app->Audio().MusicLevel(), 0.4f);
}

TEST_F(OptionsApp, ShakeIsScaledAndOffStopsIt) {
    // Three apps on equal clocks shake with the same random offsets, scaled by their option.
    struct Run {
        Platform::Headless::HeadlessPlatform p;
        std::unique_ptr<GameApp> a;
    };
    const ShakeLevel levels[] = {ShakeLevel::Full, ShakeLevel::Reduced, ShakeLevel::Off};
    std::array<Run, 3> runs;
    for (size_t i = 0; i < 3; ++i) {
        Options o;
        o.Shake = levels[i];
        // Each app gets its level through its own store, so it is in force from the first frame.
        runs[i].p.StoreState.Values[std::string(Options::StoreKey)] = o.Format();
        runs[i].p.InputState.Keys.emplace();
        runs[i].a = std::make_unique<GameApp>(runs[i].p);
    }
    auto frame = [&](std::initializer_list<Key> pressed) {
        for (Run& r : runs) {
            auto& keys = *r.p.InputState.Keys;
            keys = {};
            for (Key k : pressed) keys[k] = {true, true};
            r.a->Tick(r.p.BeginFrame());
            r.p.EndFrame();
        }
    };
    // Half a second on the title, so that Enter is accepted. All three apps get the same keys in
    // the same frames, which keeps their games alike.
    for (int i = 0; i < 30; ++i) frame({});
    frame({Key::Enter});
    for (int i = 0; i < 20; ++i) frame({});
    frame({Key::Space}); // a bomb shakes the screen
    float full = 0;
    for (int i = 0; i < 10; ++i) {
        frame({});
        ASSERT_GT(runs[0].a->Shake(), 0.0f);
        Core::Vector2 off[3];
        // The camera's drawn position less its steady one leaves the shake alone.
        for (size_t k = 0; k < 3; ++k) off[k] = runs[k].a->WorldCamera().Position.XY() - runs[k].a->CamPos();
        full = std::max(full, off[0].Magnitude());
        EXPECT_NEAR(off[1].x, 0.5f * off[0].x, 1e-5f);
        EXPECT_NEAR(off[1].y, 0.5f * off[0].y, 1e-5f);
        EXPECT_EQ(off[2], Core::Vector2{});
    }
    // Without this, three cameras that never moved would pass the comparisons above.
    EXPECT_GT(full, 0.05f);
}

TEST_F(OptionsApp, VolumesReachTheMixerApartAndMuteStillSilencesAll) {
    Boot();
    Options o;
    o.MusicVolume = 3;
    o.EffectsVolume = 5;
    app->SetOptions(o);
    auto& audio = platform.AudioState;
    // The music voice is the looping one created after the 24 effect voices.
    const Platform::SourceId music = Audio::AudioManager::VoiceCount + 1;
    EXPECT_FLOAT_EQ(audio.Volume(music), Audio::AudioManager::MusicVolume * 0.3f);
    // The sound bank renders in the background; effects play once it is done.
    for (int i = 0; i < 2000 && !app->Audio().Ready(); ++i) {
        // Real time has to pass for the background thread, so each try sleeps. The loop ends after
        // 2000 tries, and the ASSERT reports a bank that never got ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame();
    }
    ASSERT_TRUE(app->Audio().Ready());
    Wait(0.5f);
    Press(Key::Enter);
    Wait(0.3f);
    Press(Key::Space);
    // The bomb must be the last call made to the audio device. It is checked before the next key
    // press adds calls of its own.
    const auto& last = audio.Calls.back();
    ASSERT_EQ(last.What, Platform::Headless::HeadlessAudio::Op::Play);
    EXPECT_EQ(audio.Clips[last.Clip - 1].Name, "Bomb");
    // The effect's own volume times the effects level, 5 of 10; the music's 3 plays no part in it.
    EXPECT_FLOAT_EQ(last.Volume, Audio::AudioManager::Volume(Game::Sfx::Bomb) * 0.5f);
    Press(Key::Escape); // the pause turns the music down, still at the player's level
    EXPECT_FLOAT_EQ(audio.Volume(music), Audio::AudioManager::PausedMusicVolume * 0.3f);
    Press(Key::M);
    // Mute turns down the listener, which lies over music and effects alike.
    EXPECT_EQ(audio.ListenerVolume(), 0.0f);
}

TEST_F(OptionsApp, NoOptionChangesTheGame) {
    // One scripted game played with the default options, with every option changed, and with
    // rebound keys pressed in place of the default ones: the same game, step for step.
    struct Run {
        Platform::Headless::HeadlessPlatform p;
        std::unique_ptr<GameApp> a;
        Options o;
    };
    std::array<Run, 3> runs;
    runs[1].o = Unusual();
    // The second run goes back to the default keys, so it tests the other options alone; the third
    // changes nothing but keys.
    runs[1].o.Keys = {};
    runs[2].o.Keys.Bind(Action::MoveUp, Key::I);
    runs[2].o.Keys.Bind(Action::MoveLeft, Key::J);
    runs[2].o.Keys.Bind(Action::MoveDown, Key::K);
    runs[2].o.Keys.Bind(Action::MoveRight, Key::L);
    runs[2].o.Keys.Bind(Action::FireLeft, Key::Digit1);
    runs[2].o.Keys.Bind(Action::Bomb, Key::RightControl);
    for (Run& r : runs) {
        r.p.StoreState.Values[std::string(Options::StoreKey)] = r.o.Format();
        r.p.InputState.Keys.emplace();
        r.a = std::make_unique<GameApp>(r.p);
        // The script below presses keys by r.o.Keys, so the app must have loaded exactly these
        // bindings or the runs would get different input.
        ASSERT_EQ(r.a->CurrentOptions().Keys, r.o.Keys);
    }
    const Action moves[] = {Action::MoveUp, Action::MoveLeft, Action::MoveDown, Action::MoveRight};
    // 2400 frames, or 40 s of play at 60 a second.
    for (int i = 0; i < 60 * 40; ++i) {
        for (Run& r : runs) {
            auto& keys = *r.p.InputState.Keys;
            keys = {};
            // Presses whatever key this run has bound to the action, so all three runs are given
            // the same actions by different keys.
            auto down = [&](Action a, bool pressed) {
                keys[r.o.Keys[a]].Held = true;
                keys[r.o.Keys[a]].Pressed = pressed;
            };
            if (i == 30 || i % 600 == 599) keys[Key::Enter] = {true, true}; // start, and again after a game over
            // The direction changes every 45 frames and counts as pressed only in the first of
            // them. Frame 100, for example, has 100 / 45 = 2 and moves down.
            down(moves[(i / 45) % 4], i % 45 == 0);
            down(i % 200 < 100 ? Action::FireLeft : Action::FireUp, false);
            // Bombs fall at frames 250, 750, 1250, 1750 and 2250, so effects that options alter
            // are in play as well.
            if (i % 500 == 250) down(Action::Bomb, true);
            r.a->Tick(r.p.BeginFrame());
            r.p.EndFrame();
        }
        // Compared after every frame, so a failure names the first frame where the games part.
        ASSERT_EQ(runs[1].a->World().StateHash(), runs[0].a->World().StateHash()) << "frame " << i;
        ASSERT_EQ(runs[2].a->World().StateHash(), runs[0].a->World().StateHash()) << "frame " << i;
    }
    // Shows that a real game was played and scored; three idle demos would also have had equal
    // hashes.
    EXPECT_FALSE(runs[0].a->World().Demo);
    EXPECT_GT(runs[0].a->World().Score, 0);
}
