#pragma once
// A read-only picture of the running app, as one line of JSON, for the browser
// tests, the browser console and desktop tests alike.
//
// Fields: state (0 title, 1 playing, 2 paused, 3 game over, 4 options, 5 replay), stateTime (s),
// frames, scheme, score, ship (world units), hudLines (lines drawn on the HUD last
// frame), width and height (drawable pixels), safe (x, y, width, height in drawable
// pixels), mobile, hud (what the HUD drew last frame, glow included, laid out like
// safe), pause (the touch pause button's centre x, y and radius in drawable pixels),
// scores (the table, best first), options (music and effects 0..10; shake, flashing,
// grid and colours as their enum values; rumble), optionsDrawn (what the options screen
// drew last, glow included) and safeHud (the safe area), both x0, y0, x1, y1 in HUD units.

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace Orvex::App {

class GameApp;

/// Writes the JSON into `out`, replacing what it held; `frames` is the caller's count of ticks.
void FormatDebugState(const GameApp& app, const Platform::ISystem& system, uint64_t frames, std::string& out);

} // namespace Orvex::App
