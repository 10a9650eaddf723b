/*
 * Turns keys and actions into display names by array lookup, and a key name back into its key by
 * searching the same table, so the two directions cannot disagree.
 */
#include "input/KeyBindings.h"

namespace Orvex::Input {

namespace {

// Indexed by Key.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> KeyNames{
    "W",  "A",     "S",     "D",      "UP",     "DOWN",  "LEFT",  "RIGHT", "SPACE", "LSHIFT", "RSHIFT", "ENTER",
    "KP ENTER", "ESC", "P", "Q", "M", "B", "C", "E", "F", "G", "H", "I", "J", "K", "L", "N", "O", "R", "T", "U",
    "V",  "X",     "Y",     "Z",      "0",      "1",     "2",     "3",     "4",     "5",      "6",      "7",
    "8",  "9",     "LCTRL", "RCTRL",
};

// In the order of Action: a misplaced or forgotten entry still compiles and mislabels actions.
constexpr std::array<std::string_view, ActionCount> ActionNames{
    "MOVE UP", "MOVE DOWN", "MOVE LEFT", "MOVE RIGHT", "FIRE UP", "FIRE DOWN", "FIRE LEFT", "FIRE RIGHT", "BOMB",
    "PAUSE",
};

} // namespace

std::string_view KeyBindings::Name(Key k) {
    // Count and values beyond it would index past the table.
    return k < Key::Count ? KeyNames[static_cast<size_t>(k)] : std::string_view("?");
}

// The match is exact and case-sensitive; the "?" that Name gives for an unknown key finds nothing.
std::optional<Key> KeyBindings::FromName(std::string_view name) {
    for (size_t i = 0; i < KeyNames.size(); ++i)
        if (KeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view KeyBindings::ActionName(Action a) {
    return a < Action::Count ? ActionNames[static_cast<size_t>(a)] : std::string_view("?");
}

} // namespace Orvex::Input
