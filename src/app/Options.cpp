/*
 * Turns the player's options into one line of stored text and back. Load fetches the text and
 * Parse lays it field by field over a starting set from Defaults, with ReadField choosing the
 * member each name belongs to; Format writes the fields in the form ReadField accepts. The name
 * tables serve both directions through Find and NameOf, so a name changed there no longer matches
 * text already stored.
 */
#include "app/Options.h"

#include <array>
#include <charconv>

namespace Orvex::App {

namespace {

using Input::Action;
using Input::KeyBindings;

template <class E>
struct Named {
    std::string_view Name;
    E Value;
};

constexpr std::array<Named<ShakeLevel>, 3> ShakeNames{{
    {"full", ShakeLevel::Full}, {"reduced", ShakeLevel::Reduced}, {"off", ShakeLevel::Off}}};
constexpr std::array<Named<FlashLevel>, 2> FlashNames{{{"full", FlashLevel::Full}, {"reduced", FlashLevel::Reduced}}};
constexpr std::array<Named<GridLevel>, 2> GridNames{{{"full", GridLevel::Full}, {"calm", GridLevel::Calm}}};
constexpr std::array<Named<EnemyColours>, 2> ColourNames{
    {{"normal", EnemyColours::Normal}, {"colourblind", EnemyColours::ColourBlind}}};
constexpr std::array<Named<bool>, 2> SwitchNames{{{"off", false}, {"on", true}}};

// Stored names of the key fields, in Action order.
constexpr std::array<std::string_view, Input::ActionCount> KeyFields{
    "key.moveup", "key.movedown", "key.moveleft", "key.moveright", "key.fireup",
    "key.firedown", "key.fireleft", "key.fireright", "key.bomb", "key.pause"};

template <class E, size_t N>
std::optional<E> Find(const std::array<Named<E>, N>& names, std::string_view s) {
    for (const auto& n : names)
        if (n.Name == s) return n.Value;
    return std::nullopt;
}

// Falls back to the first entry for a value outside the table, so Format always has a name to
// write.
template <class E, size_t N>
std::string_view NameOf(const std::array<Named<E>, N>& names, E v) {
    for (const auto& n : names)
        if (n.Value == v) return n.Name;
    return names[0].Name;
}

// Takes a whole number from 0 to 10 that fills the entire value: "7" gives 7, while "11", "7x" and
// "+7" give nothing and the option keeps what it had.
std::optional<int> ParseVolume(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0 || v > Options::VolumeSteps) return std::nullopt;
    return v;
}

template <class E, size_t N>
void ReadInto(E& field, const std::array<Named<E>, N>& names, std::string_view value) {
    if (auto v = Find(names, value)) field = *v;
}

void ReadField(Options& o, std::string_view name, std::string_view value) {
    if (name == "music") {
        if (auto v = ParseVolume(value)) o.MusicVolume = *v;
    } else if (name == "effects") {
        if (auto v = ParseVolume(value)) o.EffectsVolume = *v;
    } else if (name == "shake") {
        ReadInto(o.Shake, ShakeNames, value);
    } else if (name == "flashing") {
        ReadInto(o.Flashing, FlashNames, value);
    } else if (name == "grid") {
        ReadInto(o.Grid, GridNames, value);
    } else if (name == "fullscreen") {
        ReadInto(o.Fullscreen, SwitchNames, value);
    } else if (name == "rumble") {
        ReadInto(o.Rumble, SwitchNames, value);
    } else if (name == "colours") {
        ReadInto(o.Colours, ColourNames, value);
    } else {
        // A name that matches no field passes through this loop without effect. When two fields
        // ask for the same key, the later one wins it and the earlier action gets the key the
        // later one held.
        for (int i = 0; i < Input::ActionCount; ++i) {
            if (name != KeyFields[static_cast<size_t>(i)]) continue;
            // Bind swaps, so even a damaged table never gives one key two actions.
            if (auto k = KeyBindings::FromName(value)) o.Keys.Bind(static_cast<Action>(i), *k);
        }
    }
}

} // namespace

Options Options::Defaults(bool reducedMotion) {
    Options o;
    // These are only starting values: Parse overwrites them with a stored choice, even a stored
    // "full".
    if (reducedMotion) {
        o.Shake = ShakeLevel::Reduced;
        o.Flashing = FlashLevel::Reduced;
        o.Grid = GridLevel::Calm;
    }
    return o;
}

Options Options::Parse(std::string_view text, const Options& defaults) {
    Options o = defaults;
    while (!text.empty()) {
        size_t end = text.find(';');
        std::string_view field = text.substr(0, end);
        // At the last field end is npos, and npos + 1 wraps to 0; without the separate case
        // nothing would be removed and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        size_t eq = field.find('=');
        // A field without '=' is dropped; text was already advanced above, so the loop still moves
        // on.
        if (eq == std::string_view::npos) continue;
        ReadField(o, field.substr(0, eq), field.substr(eq + 1));
    }
    return o;
}

// Writes the options still at their defaults too, so after one save a changed reduced-motion wish
// no longer alters them.
std::string Options::Format() const {
    std::string s;
    s += "music=" + std::to_string(MusicVolume);
    s += ";effects=" + std::to_string(EffectsVolume);
    s += ";shake=" + std::string(NameOf(ShakeNames, Shake));
    s += ";flashing=" + std::string(NameOf(FlashNames, Flashing));
    s += ";grid=" + std::string(NameOf(GridNames, Grid));
    s += ";fullscreen=" + std::string(NameOf(SwitchNames, Fullscreen));
    s += ";rumble=" + std::string(NameOf(SwitchNames, Rumble));
    s += ";colours=" + std::string(NameOf(ColourNames, Colours));
    for (int i = 0; i < Input::ActionCount; ++i) {
        s += ';';
        s += KeyFields[static_cast<size_t>(i)];
        s += '=';
        s += KeyBindings::Name(Keys[static_cast<Action>(i)]);
    }
    return s;
}

Options Options::Load(const Platform::IStore& store, bool reducedMotion) {
    Options defaults = Defaults(reducedMotion);
    std::optional<std::string> text = store.Get(StoreKey);
    return text ? Parse(*text, defaults) : defaults;
}

bool Options::Save(Platform::IStore& store) const {
    store.Set(StoreKey, Format());
    return store.Flush();
}

float Options::ShakeScale() const {
    switch (Shake) {
    case ShakeLevel::Reduced: return 0.5f;
    case ShakeLevel::Off: return 0;
    default: return 1;
    }
}

float Options::GridMotion() const { return Grid == GridLevel::Calm ? 0.25f : 1.0f; }

} // namespace Orvex::App
