#pragma once
// The player's options and how they are kept in the store.
//
// Policy: the defaults are the game as it has always been, except that a system asking
// for less motion starts with shake reduced, flashing reduced and the grid calm. The
// stored text is "name=value" fields joined by ';'; each field is read on its own, so a
// damaged or unknown value (or name) leaves that one option at its default and the
// others as stored. No option reaches the simulation: they only change what is drawn,
// heard and felt, and which keys are read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/KeyBindings.h"
#include "platform/Platform.h"

namespace Orvex::App {

enum class ShakeLevel : uint8_t { Full, Reduced, Off };
enum class FlashLevel : uint8_t { Full, Reduced };
enum class GridLevel : uint8_t { Full, Calm };
enum class EnemyColours : uint8_t { Normal, ColourBlind };

struct Options {
    static constexpr std::string_view StoreKey = "orvex.options.v1";
    static constexpr int VolumeSteps = 10; ///< a volume is 0..10 tenths

    int MusicVolume = VolumeSteps;
    int EffectsVolume = VolumeSteps;
    ShakeLevel Shake = ShakeLevel::Full;
    FlashLevel Flashing = FlashLevel::Full;
    GridLevel Grid = GridLevel::Full;
    bool Fullscreen = false;
    bool Rumble = true;
    EnemyColours Colours = EnemyColours::Normal;
    Input::KeyBindings Keys;

    /// The defaults, with the system's reduced-motion wish applied.
    static Options Defaults(bool reducedMotion);
    /// `text` read over `defaults`, field by field.
    static Options Parse(std::string_view text, const Options& defaults);
    /// The stored form; Parse(Format(o), anything) == o.
    std::string Format() const;

    /// Reads the store's value over the defaults; a missing value gives the defaults.
    static Options Load(const Platform::IStore& store, bool reducedMotion);
    /// Sets the store's value and flushes; false when the write failed (the options still apply).
    bool Save(Platform::IStore& store) const;

    /// Camera shake multiplier: 1, 0.5 or 0.
    float ShakeScale() const;
    /// Grid displacement multiplier: 1 or 0.25.
    float GridMotion() const;
    float MusicLevel() const { return static_cast<float>(MusicVolume) / VolumeSteps; }
    float EffectsLevel() const { return static_cast<float>(EffectsVolume) / VolumeSteps; }

    bool operator==(const Options&) const = default;
};

} // namespace Orvex::App
