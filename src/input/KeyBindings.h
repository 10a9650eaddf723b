#pragma once
// The keyboard's rebindable keys: one key per action, never one key for two actions.
// Escape (pause and back), Enter (confirm), M (mute), Q (quit from the pause) and
// O (options) are the menus' own and cannot be bound.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Platform.h"

namespace Orvex::Input {

using Platform::Key;

enum class Action : uint8_t {
    MoveUp, MoveDown, MoveLeft, MoveRight, FireUp, FireDown, FireLeft, FireRight, Bomb, Pause,
    Count
};

inline constexpr int ActionCount = static_cast<int>(Action::Count);

struct KeyBindings {
    static constexpr std::array<Key, ActionCount> Defaults{Key::W,    Key::S,    Key::A,     Key::D,     Key::Up,
                                                            Key::Down, Key::Left, Key::Right, Key::Space, Key::P};
    std::array<Key, ActionCount> Keys = Defaults;

    Key operator[](Action a) const { return Keys[static_cast<size_t>(a)]; }
    bool operator==(const KeyBindings&) const = default;

    /// The action bound to `k`, if any.
    std::optional<Action> ActionOf(Key k) const {
        for (int i = 0; i < ActionCount; ++i)
            if (Keys[static_cast<size_t>(i)] == k) return static_cast<Action>(i);
        return std::nullopt;
    }

    /// Binds `k` to `a`; the action that had `k` takes `a`'s old key. False (and nothing changes)
    /// for a reserved or unknown key.
    bool Bind(Action a, Key k) {
        if (!Bindable(k) || a >= Action::Count) return false;
        Key old = (*this)[a];
        if (auto other = ActionOf(k)) Keys[static_cast<size_t>(*other)] = old;
        Keys[static_cast<size_t>(a)] = k;
        return true;
    }

    static constexpr bool Bindable(Key k) {
        switch (k) {
        case Key::Escape:
        case Key::Enter:
        case Key::KeypadEnter:
        case Key::M:
        case Key::Q:
        case Key::O:
        case Key::Count: return false;
        default: return k < Key::Count;
        }
    }

    /// Upper-case name as the hints show it ("W", "UP", "SPACE", "LSHIFT", "7").
    static std::string_view Name(Key k);
    /// The key named `name` (as Name writes it), if there is one.
    static std::optional<Key> FromName(std::string_view name);
    /// Upper-case name of an action ("MOVE UP", "BOMB").
    static std::string_view ActionName(Action a);
};

} // namespace Orvex::Input
