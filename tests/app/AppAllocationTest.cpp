// After start-up the frame loop allocates nothing: input, world, camera, both batches, the
// screens and the audio calls. This binary replaces the global allocation functions to count
// calls inside a window.
#include <gtest/gtest.h>

#include "../support/CountingAllocator.h"

#include <cmath>

#include "app/GameApp.h"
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

} // namespace
} // namespace Orvex
