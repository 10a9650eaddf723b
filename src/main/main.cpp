// The desktop entry point: a tool run (`orvex --test-card ...`) or the game.

#include <string>
#include <string_view>
#include <vector>

#include "app/GameApp.h"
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

    using namespace Orvex;
    using namespace Orvex::Platform;
    Sdl::SdlOptions options;
    // So that `orvex debug=late` works like the web build's URL switches.
    options.LaunchAddress = Join(args);
    for (std::string_view a : args)
        if (a == "--reduced-motion") options.ReducedMotion = true;
    std::string error;
    auto platform = Sdl::SdlPlatform::Create(options, &error);
    if (!platform) {
        Sdl::ShowError("Orvex cannot start", error);
        return 1;
    }

    App::GameApp app(*platform);
    for (;;) {
        const FrameEvents events = platform->BeginFrame();
        if (events.Quit || platform->System().QuitRequested()) {
            app.OnQuit(); // closed, or SIGTERM/SIGINT (which SDL turns into a quit): keep the score
            break;
        }
        app.Tick(events);
        platform->EndFrame();
    }
    return 0;
}
