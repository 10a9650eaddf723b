// The real desktop path after warm-up: Tick and EndFrame on an SDL window with its GL context and
// an OpenAL device make no allocation in our own code. Mesa allocates inside glMapBufferRange and
// its draws, and OpenAL's mixer on its own thread; the counter tells those apart by call stack
// (see CountingAllocator.h), so what is left is ours.
#include <gtest/gtest.h>

// SDL's headers bring the compiler's mm_malloc.h, whose posix_memalign must come before the counter's.
#include <SDL.h>

#include "../support/CountingAllocator.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/GameApp.h"
#include "audio/AudioManager.h"
#include "game/EnemyKind.h"
#include "game/World.h"
#include "platform/sdl/SdlPlatform.h"

using namespace Orvex;

namespace {

void PushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

// Circles the arena firing ahead, one move and one aim key at a time, and a bomb now and then.
void Steer(int frame) {
    static constexpr SDL_Scancode Moves[] = {SDL_SCANCODE_W, SDL_SCANCODE_D, SDL_SCANCODE_S, SDL_SCANCODE_A};
    static constexpr SDL_Scancode Aims[] = {SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_UP};
    if (frame % 40 == 0) {
        const int phase = (frame / 40) % 4, last = (phase + 3) % 4;
        PushKey(Moves[last], false);
        PushKey(Aims[last], false);
        PushKey(Moves[phase], true);
        PushKey(Aims[phase], true);
    }
    if (frame % 900 == 450) PushKey(SDL_SCANCODE_LSHIFT, true);
    if (frame % 900 == 452) PushKey(SDL_SCANCODE_LSHIFT, false);
}

TEST(SdlAllocation, TickAndEndFrameAllocateNothingOfOursAfterWarmUp) {
#if !defined(ORVEX_COUNT_ATTRIBUTES)
    GTEST_SKIP() << "allocations are told apart by call stack only with glibc";
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Platform::Sdl::SdlOptions options;
    options.Width = 320;
    options.Height = 180;
    options.Offscreen = true;
    options.StoreOrg = "orvex-alloc-test";
    std::string why;
    auto platform = Platform::Sdl::SdlPlatform::Create(options, &why);
    if (!platform) {
        if (std::getenv("CI")) FAIL() << "no GL context in CI: " << why;
        GTEST_SKIP() << "this machine cannot make a GL context: " << why;
    }
    App::GameApp app(*platform);
    auto frame = [&] {
        app.Tick(platform->BeginFrame());
        platform->EndFrame();
    };

    // The title until the sound bank and the music are made (a worker thread builds them).
    for (int i = 0; i < 4000 && !app.Audio().MusicReady(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(app.Audio().MusicReady());
    for (int i = 0; i < 600 && app.CurrentState() != App::GameApp::State::Playing; ++i) {
        if (i >= 30) PushKey(SDL_SCANCODE_RETURN, i % 2 == 0); // a player at the title, after a moment
        frame();
    }
    ASSERT_EQ(app.CurrentState(), App::GameApp::State::Playing);

    // Frames here take real time, so a minute of play would take a minute: grow the pools at
    // once instead, with more enemies and bullets than this game ever holds, then start again.
    Game::World& world = app.World();
    for (int i = 0; i < 800; ++i) world.Spawn(static_cast<Game::EnemyKind>(i % Game::EnemyKindCount), {30, 30}, 1e6f);
    for (int i = 0; i < 800; ++i) world.Bullets.push_back({{0, 20}, {0, 1}, 2});
    for (int i = 0; i < 3; ++i) frame();
    world.StartGame(false);

    const int warmUp = 60 * 10, measured = 60 * 20;
    Testing::AttributeAllocations = true;
    Testing::TraceOwn = 8; // on failure, where ours came from
    for (int i = 0; i < warmUp + measured; ++i) {
        if (i == warmUp) {
            Testing::Allocations = 0;
            Testing::OwnAllocations = 0;
            Testing::CountAllocations = true;
        }
        Steer(i);
        if (app.World().Lives < 3) app.World().Lives = 3; // stay in play: game over stores scores
        frame();
    }
    Testing::CountAllocations = false;
    Testing::AttributeAllocations = false;
    EXPECT_EQ(app.CurrentState(), App::GameApp::State::Playing);
    EXPECT_FALSE(world.Bullets.empty()) << "the ship must have been firing";
    EXPECT_EQ(Testing::OwnAllocations, 0);
    // The driver's own allocations were seen and put down to it: the walk tells them apart.
    EXPECT_GT(Testing::Allocations, Testing::OwnAllocations);
    std::printf("over %d frames: %ld allocations, %ld of them ours\n", measured, Testing::Allocations.load(),
                Testing::OwnAllocations.load());
}

} // namespace
