// The web entry point: one WebPlatform and one GameApp, stepped once per
// animation frame by the browser.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "platform/web/WebPlatform.h"
#include "render/LineBatch.h"

namespace {

struct Runner {
    std::unique_ptr<Orvex::Platform::Web::WebPlatform> Platform;
    std::unique_ptr<Orvex::App::GameApp> App;
    unsigned long long Frames = 0;
};

// Lives for the whole page: the browser keeps calling Loop after main returns.
Runner* runner = nullptr;

void Loop(void* arg) {
    Runner& r = *static_cast<Runner*>(arg);
    const Orvex::Platform::FrameEvents events = r.Platform->BeginFrame();
    if (events.Quit || r.Platform->System().QuitRequested()) {
        emscripten_cancel_main_loop();
        return;
    }
    r.App->Tick(events);
    r.Platform->EndFrame();
    ++r.Frames;
}

} // namespace

/// Read-only state for the browser tests and the console, as JSON:
/// state (0 title, 1 playing, 2 paused, 3 game over), stateTime, frames, scheme,
/// score, ship (world units), scores (the table), hudLines (lines drawn on the HUD
/// last frame), width and height (drawable pixels), safe (x, y, width, height in
/// drawable pixels), mobile. Null before the game has started.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orvex_debug_state() {
    if (!runner || !runner->App) return nullptr;
    static std::string out;
    const Orvex::App::GameApp& app = *runner->App;
    const Orvex::Platform::ISystem& sys = runner->Platform->System();
    const Orvex::Core::Rect safe = sys.SafeArea();
    out.clear();
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"state\":%d,\"stateTime\":%.3f,\"frames\":%llu,\"scheme\":%d,\"score\":%lld,\"ship\":[%.3f,%.3f],"
                  "\"hudLines\":%d,"
                  "\"width\":%d,\"height\":%d,\"safe\":[%.1f,%.1f,%.1f,%.1f],\"mobile\":%s,\"scores\":[",
                  static_cast<int>(app.CurrentState()), static_cast<double>(app.StateTime()), runner->Frames,
                  static_cast<int>(app.Input().Scheme), static_cast<long long>(app.World().Score),
                  static_cast<double>(app.World().PlayerPos.x), static_cast<double>(app.World().PlayerPos.y),
                  app.HudBatch().Count(), sys.ScreenWidth(), sys.ScreenHeight(),
                  static_cast<double>(safe.x), static_cast<double>(safe.y), static_cast<double>(safe.width),
                  static_cast<double>(safe.height), sys.IsMobile() ? "true" : "false");
    out += buf;
    for (size_t i = 0; i < app.Scores().size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%lld", i ? "," : "", static_cast<long long>(app.Scores()[i]));
        out += buf;
    }
    out += "]}";
    return out.c_str();
}

int main() {
    std::string error;
    auto platform = Orvex::Platform::Web::WebPlatform::Create(&error);
    if (!platform) {
        Orvex::Platform::Web::ShowError("Orvex cannot start. " + error);
        return 1;
    }
    runner = new Runner;
    runner->Platform = std::move(platform);
    runner->App = std::make_unique<Orvex::App::GameApp>(*runner->Platform);
    emscripten_set_main_loop_arg(Loop, runner, 0, 0);
    return 0;
}
