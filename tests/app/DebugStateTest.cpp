// The state the browser tests read, read here on the desktop.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/DebugState.h"
#include "app/GameApp.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace Orvex;

namespace {

// The value of a top-level field: a number, a word, or a flat [list].
std::string Field(const std::string& json, const char* name) {
    // The name is searched for with both quotes and the colon, so "state" cannot match inside
    // "stateTime". The first match in the text is taken.
    std::ostringstream key;
    key << '"' << name << "\":";
    const size_t at = json.find(key.str());
    if (at == std::string::npos) return "<missing>";
    const size_t from = at + key.str().size();
    // A list is read up to its own bracket, which is kept, because the commas inside it would
    // otherwise cut it short. Other values stop at the next comma or closing brace.
    const size_t end = json[from] == '[' ? json.find(']', from) + 1 : json.find_first_of(",}", from);
    return json.substr(from, end - from);
}

TEST(DebugState, DescribesTheRunningAppAsJson) {
    Platform::Headless::HeadlessPlatform platform;
    platform.SystemState.Width = 800;
    platform.SystemState.Height = 600;
    platform.SystemState.Safe = Core::Rect(10, 20, 780, 560);
    platform.SystemState.Mobile = true;
    // The frame lambda writes through Keys, so the keyboard must be present before the first
    // frame.
    platform.InputState.Keys.emplace();
    App::GameApp app(platform);
    uint64_t frames = 0;
    auto frame = [&](bool enter) {
        auto& keys = *platform.InputState.Keys;
        keys = {};
        if (enter) keys[Platform::Key::Enter].Pressed = keys[Platform::Key::Enter].Held = keys.AnyPressed = true;
        app.Tick(platform.BeginFrame());
        platform.EndFrame();
        ++frames;
    };
    // 40 idle frames, one with Enter and 3 more make 44, the frame count expected in the text
    // below.
    for (int i = 0; i < 40; ++i) frame(false);
    frame(true);
    for (int i = 0; i < 3; ++i) frame(false);
    ASSERT_EQ(app.CurrentState(), App::GameApp::State::Playing);

    // Starts with text in it, so that appending instead of replacing would show in the first
    // character.
    std::string json = "stale";
    App::FormatDebugState(app, platform.System(), frames, json);
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
    EXPECT_EQ(Field(json, "state"), "1");
    EXPECT_EQ(Field(json, "frames"), "44");
    EXPECT_EQ(Field(json, "width"), "800");
    EXPECT_EQ(Field(json, "height"), "600");
    EXPECT_EQ(Field(json, "safe"), "[10.0,20.0,780.0,560.0]");
    EXPECT_EQ(Field(json, "mobile"), "true");
    EXPECT_EQ(Field(json, "score"), std::to_string(app.World().Score));
    // The text holds a rounded number, hence the tolerance.
    EXPECT_NEAR(std::stod(Field(json, "stateTime")), app.StateTime(), 1e-3);
    EXPECT_GT(std::stoi(Field(json, "hudLines")), 0);
    // The HUD's extent in pixels: on an 800 x 600 screen a HUD unit is 6 px, centred.
    const Core::Rect hud = app.HudExtent();
    char expected[96];
    // For example, a HUD x of -50 becomes 400 - 300 = 100.0. One decimal is printed, as in the
    // safe area's list.
    std::snprintf(expected, sizeof expected, "[%.1f,%.1f,%.1f,%.1f]", 400 + 6.0 * hud.x, 300 + 6.0 * hud.y,
                  6.0 * hud.width, 6.0 * hud.height);
    EXPECT_GT(hud.width, 10);
    EXPECT_EQ(Field(json, "hud"), expected);
    EXPECT_NE(Field(json, "pause"), "<missing>");
    // Written without spaces, and an empty table gives [], so the whole field can be compared as
    // text.
    std::ostringstream scores;
    scores << '[';
    for (size_t i = 0; i < app.Scores().size(); ++i) scores << (i ? "," : "") << app.Scores()[i];
    scores << ']';
    EXPECT_EQ(Field(json, "scores"), scores.str());

    // Asked again, it replaces what it wrote.
    const std::string first = json;
    App::FormatDebugState(app, platform.System(), frames, json);
    EXPECT_EQ(json, first);
}

} // namespace
