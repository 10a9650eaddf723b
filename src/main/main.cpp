// The desktop entry point: a tool run (`orvex --test-card ...`) or the game.

#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/SdlPlatform.h"
#include "tools/Tools.h"

namespace {

std::string Join(const std::vector<std::string_view>& args) {
    std::string s;
    for (std::string_view a : args) {
        if (!s.empty()) s += ' ';
        s += a;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const int code = Orvex::Tools::Run(args); code >= 0) return code;

    using namespace Orvex::Platform;
    Sdl::SdlOptions options;
    // So that `orvex debug=late` works like the web build's URL switches.
    options.LaunchAddress = Join(args);
    std::string error;
    auto platform = Sdl::SdlPlatform::Create(options, &error);
    if (!platform) {
        Sdl::ShowError("Orvex cannot start", error);
        return 1;
    }

    // Until the application shell exists the game is a black screen; it will own the
    // cameras and be stepped between BeginFrame and EndFrame.
    Camera screen;
    screen.Background = {0, 0, 0, 1};
    platform->Graphics().AddCamera(screen);

    for (;;) {
        const FrameEvents events = platform->BeginFrame();
        if (events.Quit || platform->System().QuitRequested()) break;
        platform->EndFrame();
    }
    platform->Graphics().RemoveCamera(screen);
    return 0;
}
