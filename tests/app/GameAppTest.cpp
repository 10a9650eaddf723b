/*
 * Drives a complete GameApp on the headless platform and checks its states, HUD, camera, sound and
 * score saving. The fixture owns both: Boot sets up the platform and builds the app, and Frame
 * hands it one frame of key input and ticks it. Wait and StartPlaying are built on Frame, so a
 * test calls Boot before them. Tests then write to the world directly to reach a situation, and
 * read the outcome from the app or from what the platform recorded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "audio/AudioManager.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"

using namespace Orvex;
using App::GameApp;
using Platform::Key;
using Platform::PadButton;
using State = GameApp::State;

namespace {

// A whole application on the headless platform, driven frame by frame.
struct AppFixture : ::testing::Test {
    // Declared before app so that it outlives it: members are destroyed in reverse order.
    Platform::Headless::HeadlessPlatform platform;
    std::unique_ptr<GameApp> app;

    // The size and launch text are set before the app is built, so its constructor already sees
    // them. A second call replaces the app but keeps the platform, with its store and any other
    // state a test has set.
    void Boot(int width = 1280, int height = 720, std::string launch = "") {
        platform.SystemState.Width = width;
        platform.SystemState.Height = height;
        platform.SystemState.Launch = std::move(launch);
        platform.InputState.Keys.emplace();
        app = std::make_unique<GameApp>(platform);
    }
    // Runs one frame of `dt` seconds with the given key pressed in it.
    void Frame(float dt = 1.0f / 60, std::initializer_list<Key> pressed = {}) {
        platform.FrameDelta = dt;
        auto& keys = *platform.InputState.Keys;
        // Cleared on each call, so a key counts as pressed for one frame only unless it is passed
        // again.
        keys = {};
        for (Key k : pressed) {
            keys[k].Pressed = keys[k].Held = true;
            keys.AnyPressed = true;
        }
        app->Tick(platform.BeginFrame());
        platform.EndFrame();
    }
    void Wait(float seconds) {
        // Counts in simulated time, not on the clock: 0.5 s is about 30 ticks, give or take one
        // for float rounding.
        for (float t = 0; t < seconds; t += 1.0f / 60) Frame();
    }
    void StartPlaying() {
        // The title ignores Enter for its first 0.4 s or so, and half a second is safely past
        // that. The ASSERT below leaves just this helper when it fails, not the calling test.
        Wait(0.5f);
        Frame(1.0f / 60, {Key::Enter});
        ASSERT_EQ(app->CurrentState(), State::Playing);
    }
};

} // namespace

TEST_F(AppFixture, StartsOnTheTitleWithEverythingBuilt) {
    Boot();
    EXPECT_EQ(app->CurrentState(), State::Title);
    EXPECT_TRUE(app->World().Demo);
    EXPECT_EQ(app->WorldBatch().Capacity(), Render::WorldRenderer::BatchLines);
    EXPECT_EQ(app->HudBatch().Capacity(), GameApp::HudLines);
    EXPECT_TRUE(platform.SystemState.Vsync);
    EXPECT_TRUE(platform.SystemState.KeepAwake);
    Frame();
    // Both batches drew this frame, world camera first.
    ASSERT_EQ(platform.GraphicsState.LastFrame.size(), 2u);
    // Compared by address: each batch must be drawn with the app's own camera object, in this
    // order.
    EXPECT_EQ(platform.GraphicsState.LastFrame[0].Cam, &app->WorldCamera());
    EXPECT_EQ(platform.GraphicsState.LastFrame[1].Cam, &app->HudCamera());
}

TEST_F(AppFixture, TheFullestHudScreensFitTheirBatchWithRoomToSpare) {
    std::vector<int64_t> table, unsaved;
    // Fills the store before Boot, so the app loads a full table of ten ten-digit scores, from
    // 8888888888 down to 8888888879.
    for (int i = 0; i < 10; ++i) App::HighScores::Submit(platform.StoreState, table, unsaved, 8888888888LL - i);
    Boot(3840, 1080);
    int peak = 0;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            // The largest count of any single frame is kept, over the title, the game and the
            // pause.
            peak = std::max(peak, app->HudBatch().Count());
        }
    };
    frames(30);  // the title with its scores
    StartPlaying();
    Game::World& w = app->World();
    // Wide values make for a full HUD: nine lives and bombs, a two-digit multiplier and a
    // ten-digit score.
    w.Lives = w.Bombs = 9;
    w.Multiplier = 10;
    w.Score = 8888888888LL;
    frames(30);
    Frame(1.0f / 60, {Key::Escape});
    frames(30);
    // Guards the next check, which a nearly empty batch would pass as well.
    EXPECT_GT(peak, 100);
    EXPECT_LT(peak * 2, GameApp::HudLines) << peak << " lines";
}

TEST_F(AppFixture, MobileGetsSmallerPoolsAndTouch) {
    // Set before Boot, because the batch sizes are settled when the app is built.
    platform.SystemState.Mobile = true;
    Boot(1080, 1920);
    EXPECT_EQ(app->WorldBatch().Capacity(), GameApp::MobileWorldLines);
    EXPECT_EQ(app->Input().Scheme, Input::Scheme::Touch);
}

TEST_F(AppFixture, FrameTimeIsCappedForEverything) {
    Boot();
    Frame(0.3f);
    // The 0.3 s frame counts as 0.05 s, so the state clock, at zero after Boot, shows exactly the
    // cap.
    EXPECT_FLOAT_EQ(app->StateTime(), 0.05f);
}

TEST_F(AppFixture, TitleWaitsBeforeConfirmAndMuteWins) {
    Boot();
    // Seven frames of 0.05 s, the longest a frame may count, bring the title to 0.35 s. The next
    // two add 0.04 and 0.02, which puts one Enter on either side of the 0.4 s limit.
    for (int i = 0; i < 7; ++i) Frame(0.05f);
    Frame(0.04f, {Key::Enter}); // 0.39 s: too early
    EXPECT_EQ(app->CurrentState(), State::Title);
    Frame(0.02f, {Key::Enter, Key::M}); // 0.41 s, but mute toggled this frame: no start
    EXPECT_EQ(app->CurrentState(), State::Title);
    EXPECT_TRUE(app->Audio().Muted());
    EXPECT_EQ(platform.AudioState.Listener, 0.0f);
    Frame(0.01f, {Key::W}); // any key is not enough with the keyboard scheme
    EXPECT_EQ(app->CurrentState(), State::Title);
    Frame(0.01f, {Key::Enter});
    EXPECT_EQ(app->CurrentState(), State::Playing);
    EXPECT_FALSE(app->World().Demo);
}

TEST_F(AppFixture, GamepadAnyButtonStartsButNorthOnlyMutes) {
    Boot();
    Wait(0.5f);
    // Frame clears the keys but not the pad, so each button stays pressed until the test lets it
    // go.
    platform.InputState.Pad.emplace();
    (*platform.InputState.Pad)[PadButton::North].Pressed = true;
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Title);
    EXPECT_TRUE(app->Audio().Muted());
    (*platform.InputState.Pad)[PadButton::North].Pressed = false;
    (*platform.InputState.Pad)[PadButton::West].Pressed = true;
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Playing);
    // While playing, north does not toggle mute; M still does.
    (*platform.InputState.Pad)[PadButton::West].Pressed = false;
    (*platform.InputState.Pad)[PadButton::North].Pressed = true;
    // The game was started muted, so a north button that still toggled would turn the sound back
    // on here.
    Frame();
    EXPECT_TRUE(app->Audio().Muted());
    (*platform.InputState.Pad)[PadButton::North].Pressed = false;
    Frame(1.0f / 60, {Key::M});
    EXPECT_FALSE(app->Audio().Muted());
}

TEST_F(AppFixture, PauseIgnoresInputBrieflyThenResumesOrQuits) {
    Boot();
    StartPlaying();
    Frame(1.0f / 60, {Key::Escape});
    ASSERT_EQ(app->CurrentState(), State::Paused);
    // Taken in the pause; an equal hash after more frames shows that nothing in the world has
    // moved.
    auto frozen = app->World().StateHash();
    Frame(0.05f);
    Frame(0.05f, {Key::P}); // within 0.2 s: ignored
    EXPECT_EQ(app->CurrentState(), State::Paused);
    Frame(0.05f);
    Frame(0.05f);
    EXPECT_EQ(app->World().StateHash(), frozen); // the world stands still
    // The pause has now lasted about 0.05 x 4 = 0.2 s plus this frame, so the same key that was
    // ignored at 0.1 s resumes the game.
    Frame(1.0f / 60, {Key::P});
    EXPECT_EQ(app->CurrentState(), State::Playing);

    Frame(1.0f / 60, {Key::Escape});
    Wait(0.3f);
    app->World().Score = 0;
    Frame(1.0f / 60, {Key::Q});
    EXPECT_EQ(app->CurrentState(), State::Title);
    EXPECT_FALSE(platform.StoreState.Get(App::HighScores::Key)); // a zero score stores nothing
}

TEST_F(AppFixture, QuittingWithAScoreSubmitsIt) {
    Boot();
    StartPlaying();
    app->World().Score = 1234;
    Frame(1.0f / 60, {Key::Escape});
    Wait(0.3f);
    Frame(1.0f / 60, {Key::Q});
    // Flushed is checked rather than the value in memory, so the score must really have been
    // saved.
    EXPECT_EQ(platform.StoreState.Flushed.at(App::HighScores::Key), "1234");
    EXPECT_EQ(app->LastRank(), -1); // the rank is not kept
}

TEST_F(AppFixture, AFailedSaveIsShownOnceAndItsScoreSavedLater) {
    platform.StoreState.FailWrites = true;
    Boot();
    // Ends on the title again, so it can be called several times in a row.
    auto playAndQuit = [&](int64_t score) {
        StartPlaying();
        app->World().Score = score;
        Frame(1.0f / 60, {Key::Escape});
        Wait(0.3f);
        Frame(1.0f / 60, {Key::Q});
        ASSERT_EQ(app->CurrentState(), State::Title);
    };
    playAndQuit(1234);
    EXPECT_EQ(app->Message(), App::GameApp::SaveFailedMessage);
    playAndQuit(99);
    EXPECT_NE(app->Message(), App::GameApp::SaveFailedMessage) << "told once, not after every game";

    platform.StoreState.FailWrites = false;
    playAndQuit(500);
    // The two scores that could not be written, 1234 and 99, are saved together with the new 500,
    // in descending order.
    EXPECT_EQ(platform.StoreState.Flushed.at(App::HighScores::Key), "1234,500,99");
}

TEST_F(AppFixture, TouchTapsOnThePauseScreen) {
    Boot(1000, 1000);
    StartPlaying();
    Frame(1.0f / 60, {Key::Escape});
    Wait(0.3f);
    platform.InputState.Keys.reset();
    platform.InputState.Touches.emplace();
    // HUD units on a 1000 px square: px = hud * 10 + 500.
    auto tap = [&](float hx, float hy) {
        Platform::Vector2 p{hx * 10 + 500, hy * 10 + 500};
        auto& t = *platform.InputState.Touches;
        t.Count = 1;
        t.Touches[0] = {1, Platform::TouchPhase::Began, p};
        app->Tick(platform.BeginFrame());
        t.Touches[0].Phase = Platform::TouchPhase::Ended;
        app->Tick(platform.BeginFrame());
        t.Count = 0;
    };
    struct Case {
        float x, y;
        State expected;
    };
    // In pixels these are (900, 350), (500, 200) and (400, 350). The two misses come first,
    // because the hit ends the pause and with it the loop.
    const Case cases[] = {
        {40, -15, State::Paused}, {0, -30, State::Paused}, {-10, -15, State::Playing},
    };
    for (const Case& c : cases) {
        if (app->CurrentState() != State::Paused) break;
        tap(c.x, c.y);
        EXPECT_EQ(app->CurrentState(), c.expected) << c.x << "," << c.y;
    }
    // The touch that began during play was the tap; pause again and quit.
    ASSERT_EQ(app->CurrentState(), State::Playing);
    platform.InputState.Keys.emplace();
    Frame(1.0f / 60, {Key::Escape});
    platform.InputState.Keys.reset();
    Wait(0.3f);
    // At (600, 350), the mirror image of the tap that resumed: left of the middle resumes, right
    // of it quits.
    tap(10, -15);
    EXPECT_EQ(app->CurrentState(), State::Title);
}

TEST_F(AppFixture, FocusLossPausesOnlyAGame) {
    Boot();
    platform.NextEvents.FocusLost = true;
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Title);
    StartPlaying();
    platform.NextEvents.Paused = true;
    Frame();
    EXPECT_EQ(app->CurrentState(), State::Paused);
}

TEST_F(AppFixture, GameOverWaitsThenReturnsToTitle) {
    Boot();
    StartPlaying();
    // With a single life the first hit ends the game.
    app->World().Lives = 1;
    app->World().Score = 500;
    // Lose the last ship by flying into a ring of enemies.
    for (int i = 0; i < 600 && app->CurrentState() == State::Playing; ++i) {
        // Every half second while the ship lives, an enemy appears one unit to its right. The
        // limit of 600 frames makes a ship that never dies fail the ASSERT below instead of
        // looping for ever.
        if (app->World().PlayerAlive && i % 30 == 0)
            app->World().Spawn(Game::EnemyKind::Grunt, app->World().PlayerPos + Core::Vector2(1, 0), 0);
        Frame();
    }
    ASSERT_EQ(app->CurrentState(), State::GameOver);
    EXPECT_EQ(app->LastRank(), 0);
    // Compared with the world's score, not with 500, as the game may add points before the ship is
    // lost.
    EXPECT_EQ(app->Scores().front(), app->World().Score);
    Wait(1.0f);
    // One second is too early even for Enter. After 1.6 s any key will do, so W works here
    // although it does not on the title.
    Frame(1.0f / 60, {Key::Enter});
    EXPECT_EQ(app->CurrentState(), State::GameOver);
    Wait(0.6f);
    Frame(1.0f / 60, {Key::W});
    EXPECT_EQ(app->CurrentState(), State::Title);
}

TEST_F(AppFixture, ViewFitsTheScreen) {
    struct Case {
        int w, h;
        float halfHeight;
    };
    // The expected values follow max(21, 23 * h / w): 800 x 600 gives 17.25 and so 21, the square
    // gives 23, the tall screen about 40.9. A height of zero falls back to 21.
    const Case cases[] = {{800, 600, 21}, {1000, 1000, 23}, {1080, 1920, 23 * 1920.0f / 1080}, {1280, 0, 21}};
    for (const Case& c : cases) {
        Boot(c.w, c.h);
        EXPECT_NEAR(app->ViewHalfHeight(), c.halfHeight, 1e-3f) << c.w << "x" << c.h;
    }
}

TEST_F(AppFixture, CameraStopsShortOfTheArenaEdge) {
    Boot(2000, 1000);
    StartPlaying();
    for (int i = 0; i < 300; ++i) {
        // Written again before each frame to hold the ship at 45 while the camera catches up.
        app->World().PlayerPos = {45, 0};
        Frame();
    }
    // The view is 21 high and, at 2:1, 42 wide from its middle, so a camera at 6 sees as far as 48
    // and does not follow the ship to 45.
    EXPECT_NEAR(app->CamPos().x, 6, 0.01f);
}

TEST_F(AppFixture, LaunchSwitchesApplyAtEveryStart) {
    Boot(1280, 720, "orvex debug=late debug=enemies");
    StartPlaying();
    // Read after the start, so the switches must have been applied to the new game and not merely
    // to the demo behind the title.
    EXPECT_TRUE(app->World().Freeze);
    EXPECT_GE(app->World().Director.Time, 160);
    EXPECT_EQ(app->World().EnemyCount(), Game::EnemyKindCount);
}

TEST_F(AppFixture, LaunchSwitchesCountOnlyAsWholeWords) {
    // Both switches are contained in longer words here, so a plain substring search would wrongly
    // find them.
    Boot(1280, 720, "orvex nodebug=lateral debug=enemiesx");
    StartPlaying();
    EXPECT_FALSE(app->World().Freeze);
    EXPECT_LT(app->World().Director.Time, 1);
    EXPECT_EQ(app->World().EnemyCount(), 0);
}

TEST(LaunchSwitch, MatchesWholeWordsOfAnyAddress) {
    struct Case {
        const char* address;
        bool late;
    };
    // Blanks, ?, &, # and ; part words, but = does not: in "?mode=debug=late" the word is the
    // whole "mode=debug=late". Case counts too.
    const Case cases[] = {
        {"debug=late", true},
        {"orvex debug=late", true},
        {"orvex\tdebug=late\n", true},
        {"http://127.0.0.1:8080/?debug=late", true},
        {"http://127.0.0.1:8080/?x=1&debug=late&y=2", true},
        {"http://127.0.0.1:8080/#debug=late", true},
        {"?a=1;debug=late", true},
        {"", false},
        {"nodebug=lateral", false},
        {"debug=lateral", false},
        {"xdebug=late", false},
        {"debug=late2", false},
        {"debug=lat", false},
        {"http://127.0.0.1:8080/?mode=debug=late", false},
        {"debug=LATE", false},
    };
    for (const Case& c : cases) EXPECT_EQ(GameApp::HasSwitch(c.address, "debug=late"), c.late) << c.address;
}

TEST_F(AppFixture, SoundEventsShakeAndFlash) {
    Boot();
    StartPlaying();
    // Calling the world's sound hook directly raises the event without having to play up to it.
    app->World().OnSound(Game::Sfx::ExtraLife, {});
    ASSERT_TRUE(app->Message());
    EXPECT_EQ(*app->Message(), "EXTRA LIFE");
    app->World().OnSound(Game::Sfx::PlayerDie, {});
    EXPECT_FLOAT_EQ(app->Shake(), 1.2f);
    app->World().OnSound(Game::Sfx::BigExplode, {});
    EXPECT_FLOAT_EQ(app->Shake(), 1.2f); // never lowers a stronger shake
}

// Only an awake, living hole near the camera hums; the hum fades once the hole is gone.
TEST_F(AppFixture, AwakeHolesNearTheCameraHum) {
    Boot();
    const auto& audio = platform.AudioState;
    // Clip numbers start at 1, with 0 for none, hence the - 1. The result is -1 while no source
    // has the hum, and 0 when its source is stopped.
    auto humVolume = [&] {
        for (const auto& s : audio.Sources)
            if (s.Clip != 0 && audio.Clips[s.Clip - 1].Name == "Hum") return s.Playing ? s.Volume : 0.0f;
        return -1.0f;
    };
    // The sound bank is built off the main thread: the title waits for it.
    for (int i = 0; i < 2000 && humVolume() < 0; ++i) {
        Frame();
        // Simulated frames pass far faster than real time, so the thread building the sounds is
        // given real milliseconds, at least 10 s in all before the loop gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    StartPlaying();
    Wait(1.0f);
    ASSERT_EQ(humVolume(), 0.0f) << "no hole in a new game";
    Game::World& w = app->World();
    // A new hole starts asleep. It is placed 15 units from the ship, near enough to be heard once
    // it wakes.
    Game::Enemy& sleeper = w.Spawn(Game::EnemyKind::BlackHole, w.PlayerPos + Core::Vector2{15, 0}, 0);
    Wait(0.5f);
    EXPECT_EQ(humVolume(), 0.0f) << "an asleep hole is silent";
    sleeper.Active = true;
    Wait(1.0f);
    EXPECT_GT(humVolume(), 0.3f);
    sleeper.Dead = true;
    // A second is long enough for the fade to reach exactly zero.
    Wait(1.0f);
    EXPECT_EQ(humVolume(), 0.0f);
}

TEST_F(AppFixture, ZeroSizedWindowIsSafe) {
    Boot(0, 0);
    Wait(0.5f);
    // The run must get through the title and half a second of play although the screen has no
    // width or height to divide by.
    Frame(1.0f / 60, {Key::Enter});
    Wait(0.5f);
    EXPECT_EQ(app->CurrentState(), State::Playing);
}
