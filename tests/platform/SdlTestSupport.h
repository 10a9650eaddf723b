#pragma once
// Opens the desktop platform on SDL's offscreen driver for a test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/SdlPlatform.h"

namespace OrvexTest {

inline std::unique_ptr<Orvex::Platform::Sdl::SdlPlatform> OpenOffscreen(int width = 64, int height = 48,
                                                                        std::string* why = nullptr) {
    // No display needed: SDL's offscreen driver renders through EGL on Mesa's software rasteriser.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Offscreen windows never have focus; without this, SDL drops joystick input.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    Orvex::Platform::Sdl::SdlOptions o;
    o.Width = width;
    o.Height = height;
    o.Offscreen = true;
    o.Audio = false;
    o.LaunchAddress = "debug=late";
    std::string error;
    auto p = Orvex::Platform::Sdl::SdlPlatform::Create(o, &error);
    if (why) *why = error;
    return p;
}

} // namespace OrvexTest

// In CI the machine is set up to provide GL, so a missing context is a failure there.
#define ORVEX_REQUIRE_PLATFORM(p, why)                                                        \
    do {                                                                                      \
        if (!(p)) {                                                                           \
            if (std::getenv("CI")) FAIL() << "no GL context in CI: " << (why);                \
            GTEST_SKIP() << "this machine cannot make a GL 3.3 / GLES 3.0 context: " << (why); \
        }                                                                                     \
    } while (0)
