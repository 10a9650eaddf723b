/*
 * Decides, before the game starts, whether the command line names a tool, asks for help or the
 * version, or holds just game switches. Run tries these in that order and passes a tool's own exit
 * code straight back. The result -1 means "start the game", so a tool must not return it.
 */
#include "tools/Tools.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/gl/Resources.h"

#ifndef ORVEX_VERSION
// Printed with %s, so a build that defines this must supply a quoted string.
#define ORVEX_VERSION "0"
#endif

namespace Orvex::Tools {

namespace {

struct Tool {
    std::string_view name;
    int (*run)(std::span<const std::string_view>);
};

// The size must match the list: too small fails to compile, while too large adds an entry with an
// empty name and a null `run`, which an empty first argument would match.
constexpr std::array<Tool, 7> Tools{{
    {"--test-card", RunTestCard},
    {"--scene", RunScene},
    {"--export-sounds", RunExportSounds},
    {"--icon", RunIcon},
    {"--replay", RunReplay},
    {"--verify", RunVerify},
    {"--export-replay", RunExportReplay},
}};

// What the game itself reads from its arguments (see GameApp's launch address).
constexpr std::array<std::string_view, 4> GameSwitches{"debug=late", "debug=enemies", "debug=lastlife",
                                                       "--reduced-motion"};

// Written by hand, not built from the tables above, so a new tool or switch must be added here as
// well.
constexpr const char* Help = R"(usage: orvex [debug=late] [debug=enemies] [debug=lastlife] [--reduced-motion]
       orvex --TOOL ARGS...

Starts the game, a neon twin-stick arena shooter.

Game switches:
  debug=late                 every game starts at the difficulty of 160 s of play
  debug=enemies              every game starts with a still ring of every enemy kind
  debug=lastlife             every game starts with one ship
  --reduced-motion           start with shake and flashing reduced and the grid calm
                             (until the options screen says otherwise)

Tools (no window, no sound card needed):
  --test-card FILE.png [--size WxH]    every glyph, shape and line style
  --scene NAME FILE.png [--size WxH]   a still of the world; NAME is enemies or burst
  --export-sounds DIR                  every effect, the hum and the music as WAV files
  --icon SIZE FILE.png [--maskable]    the application icon, SIZE pixels square

Replays:
  --replay FILE                        watches a replay file in a window
  --verify FILE                        replays FILE without a window, as fast as it can; exit 0
                                       when it ends as recorded, 1 when not, 2 not a replay
  --export-replay RANK FILE            writes the kept replay of high score RANK (1-10) to FILE

  --help                     this text
  --version                  the version and build
)";

bool IsGameSwitch(std::string_view a) {
    for (std::string_view s : GameSwitches) {
        if (a == s) return true;
    }
    return false;
}

} // namespace

int Run(std::span<const std::string_view> args) {
    if (args.empty()) return -1;
    for (const Tool& t : Tools) {
        // Tools are looked for in first place only: "debug=late --scene" falls through to the
        // switch loop and returns 2. The tool gets the arguments after its name, possibly none.
        if (args[0] == t.name) return t.run(args.subspan(1));
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(Help, stdout);
        return 0;
    }
    if (args[0] == "--version") {
        const std::string build(Platform::Gl::Resources::BuildInfo());
        std::printf("orvex %s (build %s)\n", ORVEX_VERSION, build.c_str());
        return 0;
    }
    for (std::string_view a : args) {
        if (IsGameSwitch(a)) continue;
        // A string_view need not end in a NUL, which %s requires, hence the copy.
        const std::string s(a);
        std::fprintf(stderr, "orvex: unknown switch '%s'\nTry 'orvex --help' for the switches and tools.\n",
                     s.c_str());
        return 2;
    }
    // The switches were merely checked, not applied.
    return -1;
}

} // namespace Orvex::Tools
