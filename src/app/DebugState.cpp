/*
 * Turns the app's current state into a JSON object by appending fragments to one string.
 * FormatDebugState writes the general fields, the HUD geometry and the score list through a stack
 * buffer, then has AppendOptions add the option fields before the closing brace. The fragments
 * carry their own commas, so a fragment that is moved or added must keep the separators matching.
 */
#include "app/DebugState.h"

#include <algorithm>
#include <cstdio>

#include "app/GameApp.h"
#include "app/OptionsScreen.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "render/LineBatch.h"

namespace Orvex::App {

namespace {

// The options in force, and where the options screen drew and may draw (HUD units).
void AppendOptions(const GameApp& app, std::string& out) {
    const Options& o = app.CurrentOptions();
    const Core::Rect d = app.OptionsMenu().DrawnBounds();
    const Core::Rect s = app.SafeHud();
    char buf[384];
    // Starts with a comma because it follows the closed score list. The text is cut at the size of
    // `buf` rather than running past it, which would break the JSON, so check that size when
    // adding a field.
    std::snprintf(buf, sizeof buf,
                  ",\"options\":{\"music\":%d,\"effects\":%d,\"shake\":%d,\"flashing\":%d,\"grid\":%d,"
                  "\"colours\":%d,\"rumble\":%s},\"optionsDrawn\":[%.2f,%.2f,%.2f,%.2f],"
                  "\"safeHud\":[%.2f,%.2f,%.2f,%.2f]",
                  o.MusicVolume, o.EffectsVolume, static_cast<int>(o.Shake), static_cast<int>(o.Flashing),
                  static_cast<int>(o.Grid), static_cast<int>(o.Colours), o.Rumble ? "true" : "false",
                  static_cast<double>(d.XMin()), static_cast<double>(d.YMin()), static_cast<double>(d.XMax()),
                  static_cast<double>(d.YMax()), static_cast<double>(s.XMin()), static_cast<double>(s.YMin()),
                  static_cast<double>(s.XMax()), static_cast<double>(s.YMax()));
    out += buf;
}

} // namespace

void FormatDebugState(const GameApp& app, const Platform::ISystem& system, uint64_t frames, std::string& out) {
    const Core::Rect safe = system.SafeArea();
    out.clear();
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"state\":%d,\"stateTime\":%.3f,\"frames\":%llu,\"scheme\":%d,\"score\":%lld,\"ship\":[%.3f,%.3f],"
                  "\"hudLines\":%d,"
                  "\"width\":%d,\"height\":%d,\"safe\":[%.1f,%.1f,%.1f,%.1f],\"mobile\":%s,",
                  static_cast<int>(app.CurrentState()), static_cast<double>(app.StateTime()),
                  static_cast<unsigned long long>(frames), static_cast<int>(app.Input().Scheme),
                  static_cast<long long>(app.World().Score), static_cast<double>(app.World().PlayerPos.x),
                  static_cast<double>(app.World().PlayerPos.y), app.HudBatch().Count(), system.ScreenWidth(),
                  system.ScreenHeight(), static_cast<double>(safe.x), static_cast<double>(safe.y),
                  static_cast<double>(safe.width), static_cast<double>(safe.height),
                  system.IsMobile() ? "true" : "false");
    out += buf;
    // The HUD's extent in drawable pixels, laid out like `safe`, and the pause button's circle.
    const float k = static_cast<float>(std::max(1, system.ScreenHeight())) / 100;
    const Core::Rect hud = app.HudExtent();
    // HUD units have their origin at the screen's centre, pixels at the bottom left. On a screen
    // 1080 high k is 10.8, so a HUD y of -50 becomes 540 - 540 = 0. The pause button is already in
    // pixels and is not converted.
    const float cx = static_cast<float>(system.ScreenWidth()) / 2, cy = static_cast<float>(system.ScreenHeight()) / 2;
    const Core::Vector2 pause = app.Input().PauseButtonCenter();
    std::snprintf(buf, sizeof buf, "\"hud\":[%.1f,%.1f,%.1f,%.1f],\"pause\":[%.1f,%.1f,%.1f],",
                  static_cast<double>(cx + hud.x * k), static_cast<double>(cy + hud.y * k),
                  static_cast<double>(hud.width * k), static_cast<double>(hud.height * k), static_cast<double>(pause.x),
                  static_cast<double>(pause.y), static_cast<double>(app.Input().PauseButtonRadius()));
    out += buf;
    out += "\"scores\":[";
    for (size_t i = 0; i < app.Scores().size(); ++i) {
        // The comma goes before each entry except the first, so an empty table gives [] and no
        // trailing comma appears.
        std::snprintf(buf, sizeof buf, "%s%lld", i ? "," : "", static_cast<long long>(app.Scores()[i]));
        out += buf;
    }
    out += "]";
    AppendOptions(app, out);
    out += "}";
}

} // namespace Orvex::App
