#pragma once
// The options screen: a list of rows, each an option and its value, on two pages (the
// options, and the keyboard's keys). Up and down choose a row, left and right change it;
// Enter, a click or a tap changes it too (a tap left of a value's middle steps it back);
// Back or Esc leaves the page. A key row waits for the next key; Esc cancels.
//
// Policy: the screen changes only the Options it is given and draws only into the HUD
// batch; the caller applies and saves. It fits the safe area in both orientations by
// scaling the whole list down. Nothing here allocates.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/Options.h"
#include "app/TextBuffer.h"
#include "core/Color.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "input/InputRouter.h"
#include "platform/Platform.h"

namespace Orvex::Render {
class LineBatch;
}

namespace Orvex::App {

/// What the machine offers this frame; the options screen hides rows for what it lacks.
struct OptionsDevices {
    bool Keyboard = true;    ///< a physical keyboard (not a phone)
    bool Rumble = false;     ///< a connected pad that can rumble
    bool Fullscreen = false; ///< the game may switch fullscreen
    bool IsFullscreen = false;
    Input::Scheme Scheme = Input::Scheme::KeyboardMouse;
};

class OptionsScreen {
public:
    using Devices = OptionsDevices;

    enum class Row : uint8_t {
        Music, Effects, Shake, Flashing, Grid, Fullscreen, Rumble, Colours, Keys, Back,
        // The keys page.
        Key0, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9, ResetKeys, KeysBack,
    };
    static constexpr int MaxRows = 12;

    enum class Result : uint8_t { None, Changed, Leave };

    /// Opens on the first row of the options page.
    void Open();

    /// One frame of input: `tap` is a click or tap in HUD units, `safe` the safe area in HUD units.
    /// `dt` paces the gamepad's held-stick repeat.
    Result Update(const Platform::IInput& devices, const Input::InputRouter& input, std::optional<Core::Vector2> tap,
                  Core::Rect safe, const Devices& has, Options& o, float dt);

    /// Draws the current page into `hud` (HUD units) within `safe`.
    void Draw(Render::LineBatch& hud, Core::Rect safe, const Devices& has, const Options& o, float time);
    /// What the last Draw covered, glow included, in HUD units; empty before the first.
    Core::Rect DrawnBounds() const { return drawn; }

    bool OnKeysPage() const { return keysPage; }
    bool WaitingForKey() const { return waiting; }
    /// The chosen row.
    Row Selected(const Devices& has) const;
    /// The rows shown on the current page, top to bottom.
    int RowCount(const Devices& has) const { return Rows(has).Count; }

    /// Placement of the list, in HUD units: the scale applied to every size, and each row's box.
    struct Layout {
        bool Stacked = false; ///< each value under its label (tall narrow screens)
        float Scale = 1;
        float TitleY = 0, HintY = 0, Left = 0, Right = 0, Pitch = 0, Text = 0;
        std::array<float, MaxRows> RowY{}; ///< baselines
        Core::Rect RowBox(int i) const;
    };
    Layout Place(Core::Rect safe, const Devices& has) const;

private:
    struct RowList {
        std::array<Row, MaxRows> Items{};
        int Count = 0;
    };
    RowList Rows(const Devices& has) const;
    Result Step(Row r, int direction, const Devices& has, Options& o);
    Result Activate(Row r, const Devices& has, Options& o);
    std::optional<Result> TakeKey(const Platform::KeyboardState& keys, Options& o);
    int NavigateVertical(const Platform::IInput& devices, const Options& o, float dt);
    int NavigateHorizontal(const Platform::IInput& devices, const Options& o);
    std::string_view Value(Row r, const Devices& has, const Options& o, std::array<char, 16>& buf) const;
    std::string_view Label(Row r) const;
    std::string_view Hint(const Devices& has) const;

    bool keysPage = false;
    bool waiting = false;
    int selected = 0;
    int padHeld = 0;      ///< direction of the held stick or d-pad: -1, 0, 1
    int padHeldX = 0;
    float padRepeat = 0;  ///< seconds until the held direction steps again
    Core::Rect drawn;
};

/// The keyboard hint of the title, with the bound keys ("WASD MOVE   MOUSE OR ARROWS FIRE ..."),
/// written into `buf`.
std::string_view KeyboardHint(const Input::KeyBindings& keys, HintText& buf);

} // namespace Orvex::App
