// The web entry point: one WebPlatform and one GameApp, stepped once per
// animation frame by the browser's loop (see platform/web/WebPlatform.h).

#include <cstdint>
#include <memory>
#include <string>

#include "app/DebugState.h"
#include "app/GameApp.h"
#include "platform/web/WebPlatform.h"

namespace {

struct Runner {
    std::unique_ptr<Orvex::Platform::Web::WebPlatform> Platform;
    std::unique_ptr<Orvex::App::GameApp> App;
    uint64_t Frames = 0;
    std::string State; ///< the last orvex_debug_state text
};

// Lives for the whole page: the browser keeps stepping it after main returns.
Runner* runner = nullptr;

bool Step(void* arg) {
    Runner& r = *static_cast<Runner*>(arg);
    const Orvex::Platform::FrameEvents events = r.Platform->BeginFrame();
    if (events.Quit || r.Platform->System().QuitRequested()) return false;
    r.App->Tick(events);
    r.Platform->EndFrame();
    ++r.Frames;
    return true;
}

} // namespace

/// The app's state as JSON (see app/DebugState.h), for the browser tests and the console;
/// null before the game has started. Exported by the link (EXPORTED_FUNCTIONS).
extern "C" const char* orvex_debug_state() {
    if (!runner || !runner->App) return nullptr;
    Orvex::App::FormatDebugState(*runner->App, runner->Platform->System(), runner->Frames, runner->State);
    return runner->State.c_str();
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
    // A closed tab or a page navigated away from keeps the score of the game in progress.
    Orvex::Platform::Web::OnPageHide([](void* r) { static_cast<Runner*>(r)->App->OnQuit(); }, runner);
    Orvex::Platform::Web::RunEveryFrame(Step, runner);
    return 0;
}
