#pragma once
// Command-line tools built into the game binary: `orvex --<tool> ...`.

#include <span>
#include <string_view>

namespace Orvex::Tools {

/// Runs the tool named by args[0] (e.g. "--test-card") and returns its exit
/// code, or -1 when args[0] names no tool (then the game starts as usual).
int Run(std::span<const std::string_view> args);

/// `--test-card FILE.png [--size WxH]`: every glyph, shape and line style, rendered offscreen.
int RunTestCard(std::span<const std::string_view> args);
/// `--export-sounds DIR`: every effect, the hum and the music as WAV files.
int RunExportSounds(std::span<const std::string_view> args);
/// `--scene NAME FILE.png [--size WxH]`: a still of the world, rendered offscreen.
int RunScene(std::span<const std::string_view> args);

} // namespace Orvex::Tools
