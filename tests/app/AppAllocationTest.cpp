// After start-up the frame loop allocates nothing: input, world, camera, both batches, the
// screens and the audio calls. This binary replaces the global allocation functions to count
// calls inside a window.
#include <gtest/gtest.h>

#include "../support/CountingAllocator.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "app/GameApp.h"
#include "app/OptionsScreen.h"
#include "audio/AudioManager.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"

using Orvex::Testing::Allocations;
using Orvex::Testing::CountAllocations;

namespace Orvex {
namespace {

using Platform::Key;

// Holds keys the way a player would: circling, firing ahead, a bomb now and then.
void Steer(Platform::KeyboardState& keys, int frame) {
    keys = {};
    const int phase = (frame / 40) % 4;
    const Key moves[] = {Key::W, Key::D, Key::S, Key::A};
    const Key aims[] = {Key::Right, Key::Down, Key::Left, Key::Up};
    keys[moves[phase]].Held = true;
    keys[aims[phase]].Held = true;
    if (frame % 900 == 450) {
        keys[Key::LeftShift].Pressed = keys[Key::LeftShift].Held = true;
        keys.AnyPressed = true;
    }
}

TEST(AppAllocation, FramesAllocateNothingAfterWarmUp) {
    Platform::Headless::HeadlessPlatform platform;
    platform.InputState.Keys.emplace();
    platform.AudioState.Calls.reserve(1 << 20); // the recorder's own log must not count
    App::GameApp app(platform);
    auto frame = [&] {
        app.Tick(platform.BeginFrame());
        platform.EndFrame();
    };

    for (int i = 0; i < 60; ++i) frame(); // title, music rendering
    (*platform.InputState.Keys)[Key::Enter] = {true, true};
    platform.InputState.Keys->AnyPressed = true;
    frame();
    ASSERT_EQ(app.CurrentState(), App::GameApp::State::Playing);

    const int warmUp = 60 * 90, measured = 60 * 60;
    for (int i = 0; i < warmUp + measured; ++i) {
        if (i == warmUp) CountAllocations = true;
        Steer(*platform.InputState.Keys, i);
        if (app.World().Lives < 3) app.World().Lives = 3; // stay in play: game over stores scores
        frame();
    }
    CountAllocations = false;
    EXPECT_EQ(app.CurrentState(), App::GameApp::State::Playing);
    EXPECT_GT(app.World().Score, 0);
    EXPECT_EQ(Allocations, 0);
}

TEST(AppAllocation, TheOptionsScreenAllocatesNothing) {
    Platform::Headless::HeadlessPlatform platform;
    platform.InputState.Keys.emplace();
    platform.AudioState.Calls.reserve(1 << 20);
    App::GameApp app(platform);
    auto frame = [&](std::initializer_list<Key> pressed) {
        auto& keys = *platform.InputState.Keys;
        keys = {};
        for (Key k : pressed) keys[k] = {true, true};
        keys.AnyPressed = pressed.size() > 0;
        app.Tick(platform.BeginFrame());
        platform.EndFrame();
    };
    // From the pause, where the world holds still: a demo behind would allocate as it grows.
    for (int i = 0; i < 60; ++i) frame({});
    frame({Key::Enter});
    for (int i = 0; i < 30; ++i) frame({});
    frame({Key::Escape});
    for (int i = 0; i < 30; ++i) frame({});
    frame({Key::O});
    ASSERT_EQ(app.CurrentState(), App::GameApp::State::Options);
    // The sound bank renders on its own thread; its clips, then the music's, are made once it is done.
    for (int i = 0; i < 5000 && !(app.Audio().Ready() && app.Audio().MusicReady()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame({});
    }
    ASSERT_TRUE(app.Audio().MusicReady());
    for (int i = 0; i < 60; ++i) frame({});
    CountAllocations = true;
    // Down through every row of both pages, changing and activating each (Enter on a key row
    // waits, and the next key pressed is bound). Leaving would save, so the loop stops short.
    bool sawKeys = false;
    for (int i = 0; i < 200 && app.CurrentState() == App::GameApp::State::Options; ++i) {
        const Key steps[] = {Key::Down, Key::Right, Key::Left, Key::Enter};
        frame({steps[i % 4]});
        frame({});
        sawKeys = sawKeys || app.OptionsMenu().OnKeysPage();
    }
    CountAllocations = false;
    EXPECT_TRUE(sawKeys);
    EXPECT_EQ(app.CurrentState(), App::GameApp::State::Options);
    CountAllocations = false;
    EXPECT_EQ(Allocations, 0);
}

} // namespace
} // namespace Orvex
