// The app's rules around devices and endings: rumble, a pad unplugged, the game-over
// screen's keys and fingers, and a game closed while it runs.

#include <gtest/gtest.h>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "audio/AudioManager.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace Orvex;
using App::GameApp;
using Platform::Key;
using Platform::PadButton;
using Platform::TouchPhase;
using State = GameApp::State;

namespace {

// Drives a real GameApp one tick at a time on a headless platform: tests script the input state,
// run frames, then read back the app's state and what the platform recorded. `app` is declared
// after `platform`, so it is destroyed before the platform it was built on.
struct RulesFixture : ::testing::Test {
    Platform::Headless::HeadlessPlatform platform;
    std::unique_ptr<GameApp> app;

    void SetUp() override {
        platform.InputState.Keys.emplace();
        app = std::make_unique<GameApp>(platform);
    }
    // Calling this plugs a pad in if there is none. Code that must not do so, such as Frame, tests
    // the optional first.
    Platform::GamepadState& Pad() {
        if (!platform.InputState.Pad) platform.InputState.Pad.emplace();
        return *platform.InputState.Pad;
    }
    Platform::TouchscreenState& Touch() {
        if (!platform.InputState.Touches) platform.InputState.Touches.emplace();
        return *platform.InputState.Touches;
    }
    // One frame; keys and pad buttons pressed in it, and at most one finger in `phase`.
    void Frame(std::initializer_list<Key> keys = {}, std::initializer_list<PadButton> buttons = {},
               std::optional<TouchPhase> finger = std::nullopt) {
        // Cleared every frame, so a key is down only in the frame that names it, and naming it
        // again in the next frame counts as a fresh press.
        auto& k = *platform.InputState.Keys;
        k = {};
        for (Key key : keys) {
            k[key].Pressed = k[key].Held = true;
            k.AnyPressed = true;
        }
        // Buttons passed while no pad is plugged in are dropped without notice, which is why
        // StartWithPad calls Pad() first.
        if (platform.InputState.Pad) {
            for (auto& b : Pad().Buttons) b = {};
            for (PadButton b : buttons) Pad()[b] = {true, true};
        }
        if (finger || platform.InputState.Touches) {
            // A lifted finger is still counted in its Ended frame, so the app can see the lift.
            // Once a touchscreen exists, later frames without a finger report a count of 0.
            Touch().Count = finger ? 1 : 0;
            Touch().Touches[0] = {7, finger.value_or(TouchPhase::Ended), {300, 300}};
        }
        app->Tick(platform.BeginFrame());
        platform.EndFrame();
    }
    void Wait(float seconds) {
        // Counts frames of 1/60 s, not clock time: Wait(0.5f) is about 30 frames, all with no key,
        // button or finger.
        for (float t = 0; t < seconds; t += 1.0f / 60) Frame();
    }
    void Start() {
        Wait(0.5f);
        Frame({Key::Enter});
        // A failed ASSERT here leaves just this helper; the calling test carries on.
        ASSERT_EQ(app->CurrentState(), State::Playing);
    }
    void StartWithPad() {
        Pad();
        Wait(0.5f);
        Frame({}, {PadButton::South});
        ASSERT_EQ(app->CurrentState(), State::Playing);
        ASSERT_EQ(app->Input().Scheme, Input::Scheme::Gamepad);
    }
    void EndTheGame() {
        // The score is set by hand so that tests can look for 700 in the saved table. The flag is
        // noticed in the next Frame, which moves the app to the game-over screen.
        app->World().Score = 700;
        app->World().GameOver = true;
        Frame();
        ASSERT_EQ(app->CurrentState(), State::GameOver);
    }
};

} // namespace

TEST_F(RulesFixture, PadsRumbleOnLossesBombsAndBigExplosionsOnlyWhilePlayedWith) {
    platform.InputState.PadRumbles = true;
    app->World().OnSound(Game::Sfx::PlayerDie, {}); // the title's demo
    StartWithPad();
    EXPECT_TRUE(platform.InputState.Rumbles.empty()) << "the demo never rumbles";

    // A reference to the recorder's own list, so its size grows as rumbles are requested. Sounds
    // are raised directly on the world, with no need to play until they happen.
    auto& r = platform.InputState.Rumbles;
    app->World().OnSound(Game::Sfx::PlayerDie, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FLOAT_EQ(r[0].Seconds, 0.4f);
    app->World().OnSound(Game::Sfx::Bomb, {});
    app->World().OnSound(Game::Sfx::Fire, {});
    EXPECT_EQ(r.size(), 1u) << "a weaker rumble waits for the strong one to end";
    // Each wait outlasts the rumble before it, 0.45 s against 0.4 and later 0.35 s against 0.3;
    // otherwise the next, weaker one would be held back.
    Wait(0.45f);
    app->World().OnSound(Game::Sfx::Bomb, {});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FLOAT_EQ(r[1].Seconds, 0.3f);
    EXPECT_LT(r[1].Low, r[0].Low);
    Wait(0.35f);
    app->World().OnSound(Game::Sfx::BigExplode, {});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_LT(r[2].Low + r[2].High, r[1].Low + r[1].High);
    EXPECT_LT(r[2].Seconds, 0.2f);

    app->RumbleEnabled = false;
    // Long enough for the last rumble to end, so the silence that follows can come only from the
    // setting.
    Wait(0.5f);
    app->World().OnSound(Game::Sfx::PlayerDie, {});
    EXPECT_EQ(r.size(), 3u) << "switched off";

    // Switched on again so that the keyboard scheme is the one thing left to stop the rumble.
    app->RumbleEnabled = true;
    Frame({Key::W});
    ASSERT_EQ(app->Input().Scheme, Input::Scheme::KeyboardMouse);
    app->World().OnSound(Game::Sfx::PlayerDie, {});
    EXPECT_EQ(r.size(), 3u) << "a pad lying idle while the keyboard plays";
}

TEST_F(RulesFixture, APadWithoutMotorsIsNeverAskedToRumble) {
    StartWithPad();
    // PadRumbles keeps its default here, unlike in the test above.
    EXPECT_FALSE(platform.InputState.CanRumble());
    app->World().OnSound(Game::Sfx::PlayerDie, {});
    app->World().OnSound(Game::Sfx::Bomb, {});
    EXPECT_TRUE(platform.InputState.Rumbles.empty());
}

TEST_F(RulesFixture, UnpluggingThePadInPlayPauses) {
    platform.NextEvents.GamepadLost = true;
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Title) << "nothing to pause on the title";

    StartWithPad();
    platform.NextEvents.GamepadLost = true;
    // The event and the missing pad go together, and Frame does not plug it back in because it
    // tests the optional before calling Pad().
    platform.InputState.Pad.reset();
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Paused);

    // Played from the keyboard, a pad going away is not the player's.
    Wait(0.3f);
    Frame({Key::Escape});
    ASSERT_EQ(app->CurrentState(), State::Playing);
    platform.NextEvents.GamepadLost = true;
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Playing);
}

TEST_F(RulesFixture, OnTheGameOverScreenMuteOnlyMutes) {
    StartWithPad();
    EndTheGame();
    Wait(1.6f);
    Frame({Key::M});
    EXPECT_EQ(app->CurrentState(), State::GameOver);
    EXPECT_TRUE(app->Audio().Muted());
    // M and North work the same toggle, so the second press turns the sound back on. Neither
    // leaves the screen; South does.
    Frame({}, {PadButton::North});
    EXPECT_EQ(app->CurrentState(), State::GameOver);
    EXPECT_FALSE(app->Audio().Muted());
    Frame({}, {PadButton::South});
    EXPECT_EQ(app->CurrentState(), State::Title);
}

// Fingers held across a change of screen: the lift belongs to the screen the finger went down on.
TEST_F(RulesFixture, AFingerActsOnlyOnTheScreenItWentDownOn) {
    Start();
    EndTheGame();
    Wait(1.6f);
    Frame({}, {}, TouchPhase::Began);
    ASSERT_EQ(app->CurrentState(), State::Title) << "a touch dismisses the game-over screen";
    // 40 frames are about 0.67 s, with the finger reported in every one, so the lift that follows
    // belongs to the same touch.
    for (int i = 0; i < 40; ++i) Frame({}, {}, TouchPhase::Stationary);
    Frame({}, {}, TouchPhase::Ended);
    // Leaves time for a late reaction to the lift to show before the state is checked.
    Wait(0.2f);
    EXPECT_EQ(app->CurrentState(), State::Title) << "its lift 0.7 s later must not start a game";
    Frame({}, {}, TouchPhase::Began);
    Frame({}, {}, TouchPhase::Ended);
    EXPECT_EQ(app->CurrentState(), State::Playing) << "a tap on the title does";

    // The same for a finger steering when the game ends: its lift must not dismiss the scores.
    Frame({}, {}, TouchPhase::Began);
    EndTheGame();
    // 120 frames are 2 s, longer than the 1.6 s after which a touch dismissed this screen above.
    // The lift is therefore ignored for where the finger went down, not for coming too early.
    for (int i = 0; i < 120; ++i) Frame({}, {}, TouchPhase::Stationary);
    Frame({}, {}, TouchPhase::Ended);
    EXPECT_EQ(app->CurrentState(), State::GameOver);
}

TEST_F(RulesFixture, QuittingTheAppSavesAGameInProgressOnce) {
    const std::string key = App::HighScores::Key;
    app->OnQuit(); // on the title: nothing to save
    EXPECT_EQ(platform.StoreState.Flushes, 0);

    Start();
    app->World().Score = 1234;
    app->OnQuit();
    EXPECT_EQ(platform.StoreState.Flushed.at(key), "1234");
    // Counting flushes also catches a repeated save that would leave the stored text unchanged.
    const int flushes = platform.StoreState.Flushes;
    app->OnQuit();
    EXPECT_EQ(platform.StoreState.Flushes, flushes) << "once";
    EXPECT_EQ(app->CurrentState(), State::Title);

    Start();
    app->World().Score = 99;
    Frame({Key::Escape});
    ASSERT_EQ(app->CurrentState(), State::Paused);
    // A paused game counts as in progress. The table is kept from high to low, so 99 lands behind
    // 1234, and 700 later goes between them.
    app->OnQuit();
    EXPECT_EQ(platform.StoreState.Flushed.at(key), "1234,99");

    // A game already over was saved when it ended.
    Start();
    EndTheGame();
    EXPECT_EQ(platform.StoreState.Flushed.at(key), "1234,700,99");
    // A second save would show as another 700 in the table.
    app->OnQuit();
    EXPECT_EQ(platform.StoreState.Flushed.at(key), "1234,700,99");
}
