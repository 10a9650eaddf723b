#pragma once
// Command-line tools built into the game binary: `orvex --<tool> ...`.

#include <span>
#include <string_view>

namespace Orvex::Tools {

/// Handles the command line before the game starts: runs the tool named by args[0]
/// (e.g. "--test-card"), prints `--help` or `--version`, and returns the exit code.
/// Returns -1 when every argument is a game switch (`debug=late`, `debug=enemies`, `debug=lastlife`) or
/// there are none: then the game starts. Anything else is reported and returns 2.
int Run(std::span<const std::string_view> args);

/// `--test-card FILE.png [--size WxH]`: every glyph, shape and line style, rendered offscreen.
int RunTestCard(std::span<const std::string_view> args);
/// `--export-sounds DIR`: every effect, the hum and the music as WAV files.
int RunExportSounds(std::span<const std::string_view> args);
/// `--scene NAME FILE.png [--size WxH]`: a still of the world, rendered offscreen.
int RunScene(std::span<const std::string_view> args);
/// `--icon SIZE FILE.png [--maskable]`: the application icon, drawn without GL.
int RunIcon(std::span<const std::string_view> args);
/// `--replay FILE`: watches a replay file in a window.
int RunReplay(std::span<const std::string_view> args);
/// `--verify FILE`: replays without a window; 0 when the final StateHash matches, 1 when not, 2 not a replay.
int RunVerify(std::span<const std::string_view> args);
/// `--export-replay RANK FILE`: writes the stored replay of table entry RANK (1..10) to FILE.
int RunExportReplay(std::span<const std::string_view> args);

} // namespace Orvex::Tools
