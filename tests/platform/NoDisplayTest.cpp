// Without a display the game must say so, not run in a window nobody sees.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/sdl/SdlPlatform.h"

namespace {

// Sets or clears an environment variable for one test, then puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* variable, const char* value) : name(variable) {
        if (const char* old = std::getenv(name)) was = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (was) setenv(name, was->c_str(), 1);
        else unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> was;
};

Orvex::Platform::Sdl::SdlOptions Options(bool offscreen) {
    Orvex::Platform::Sdl::SdlOptions o;
    o.Width = 32;
    o.Height = 24;
    o.Offscreen = offscreen;
    o.Audio = false;
    return o;
}

TEST(NoDisplay, AVisibleWindowWithoutADisplayIsAnErrorUnlessTheDriverWasAskedFor) {
    const ScopedEnv noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
    struct Case {
        bool Offscreen;
        const char* Driver; ///< SDL_VIDEODRIVER, or null for unset
        bool NoDisplay;
    };
    const Case cases[] = {
        {false, nullptr, true},
        {true, nullptr, false},      // tools and tests render offscreen on purpose
        {false, "offscreen", false}, // a driver named in the environment is what was wanted
        {false, "dummy", false},     // ...even one without GL, which then fails for that reason
    };
    for (const Case& c : cases) {
        const ScopedEnv driver("SDL_VIDEODRIVER", c.Driver);
        std::string error;
        auto p = Orvex::Platform::Sdl::SdlPlatform::Create(Options(c.Offscreen), &error);
        const std::string what = std::string(c.Offscreen ? "offscreen" : "visible") + " window, driver " +
                                 (c.Driver ? c.Driver : "unset") + ": " + error;
        EXPECT_EQ(error.find("No display") != std::string::npos, c.NoDisplay) << what;
        if (c.NoDisplay) {
            EXPECT_EQ(p, nullptr) << what;
        }
    }
}

} // namespace
