#pragma once
// The device bookkeeping the event-driven backends (sdl/, web/) share: press
// flags, the keyboard and mouse snapshots, focus loss, trigger hysteresis and
// several pads merged into one. Backends only translate their own events into
// these calls.
//
// Policy: a button is "pressed" in the frame it goes from up to down, even if it
// comes back up in the same frame. After a focus loss nothing is held: no release
// will arrive for what was down. Opposite d-pad directions held together cancel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Platform.h"
#include "platform/TouchTracker.h"

namespace Orvex::Platform {

/// Trigger travel (0..1) at which a trigger goes down, and below which it comes back up.
inline constexpr float TriggerDown = 0.5f, TriggerUp = 0.3f;

/// Records a button's new level; going down from up marks it pressed.
inline void Press(ButtonState& b, bool down) {
    if (down && !b.Held) b.Pressed = true;
    b.Held = down;
}

/// Whether a trigger at `travel` is held, given whether it was: between the two
/// thresholds it keeps its state, so a trigger resting near one does not chatter.
inline bool TriggerHeld(bool wasHeld, float travel) { return wasHeld ? travel >= TriggerUp : travel >= TriggerDown; }

/// The keyboard, mouse and touchscreen snapshots, built from events.
class InputTracker {
public:
    enum class MouseButton : uint8_t { Left, Right };

    /// Starts a frame: clears the pressed flags and retires fingers that ended last frame.
    void BeginFrame() {
        for (ButtonState& k : keyboard.Keys) k.Pressed = false;
        keyboard.AnyPressed = false;
        mouse.Left.Pressed = mouse.Right.Pressed = false;
        touch.BeginFrame();
    }
    /// `key`: empty for a key the game has no name for, which still counts for AnyPressed.
    void KeyEvent(std::optional<Key> key, bool down, bool repeat) {
        if (down && !repeat) keyboard.AnyPressed = true;
        if (key) Press(keyboard[*key], down);
    }
    void MouseMove(Vector2 p) { mouse.Position = p; }
    void MouseButtonEvent(MouseButton b, bool down, Vector2 p) {
        mouse.Position = p;
        Press(b == MouseButton::Left ? mouse.Left : mouse.Right, down);
    }
    TouchTracker& Touch() { return touch; }
    void LoseFocus() {
        for (ButtonState& k : keyboard.Keys) k.Held = false;
        mouse.Left.Held = mouse.Right.Held = false;
        touch.CancelAll();
    }

    const KeyboardState& Keyboard() const { return keyboard; }
    const MouseState& Mouse() const { return mouse; }
    const TouchscreenState& Touchscreen() const { return touch.State(); }

private:
    KeyboardState keyboard;
    MouseState mouse;
    TouchTracker touch;
};

enum class DpadDirection : uint8_t { Up, Down, Left, Right };

/// One pad's buttons and d-pad, from its events or its sampled levels.
struct PadTracker {
    std::array<ButtonState, static_cast<size_t>(PadButton::Count)> Buttons{};
    std::array<ButtonState, 4> Dpad{}; ///< by DpadDirection

    void BeginFrame() {
        for (ButtonState& b : Buttons) b.Pressed = false;
        for (ButtonState& b : Dpad) b.Pressed = false;
    }
    void Set(PadButton b, bool down) { Press(Buttons[static_cast<size_t>(b)], down); }
    /// `travel` 0..1; see TriggerHeld.
    void SetTrigger(PadButton b, float travel) {
        ButtonState& s = Buttons[static_cast<size_t>(b)];
        Press(s, TriggerHeld(s.Held, travel));
    }
    void SetDpad(DpadDirection d, bool down) { Press(Dpad[static_cast<size_t>(d)], down); }
};

/// Several pads acting as one: buttons and d-pads combine, the sticks come from
/// the most deflected pad. Begin, add every pad, Finish.
class PadMerger {
public:
    void Begin() {
        pad = {};
        dpad = {};
        best = -1;
    }
    void AddButtons(const PadTracker& p) {
        for (size_t i = 0; i < p.Buttons.size(); ++i) {
            pad.Buttons[i].Held = pad.Buttons[i].Held || p.Buttons[i].Held;
            pad.Buttons[i].Pressed = pad.Buttons[i].Pressed || p.Buttons[i].Pressed;
        }
        for (size_t i = 0; i < dpad.size(); ++i) dpad[i] = dpad[i] || p.Dpad[i].Held;
    }
    /// Sticks -1..1 each axis, y up.
    void AddSticks(Vector2 left, Vector2 right) {
        const float m = left.SqrMagnitude() + right.SqrMagnitude();
        if (m <= best) return;
        best = m;
        pad.LeftStick = left;
        pad.RightStick = right;
    }
    const GamepadState& Finish() {
        using D = DpadDirection;
        pad.Dpad.y = static_cast<float>(Held(D::Up) - Held(D::Down));
        pad.Dpad.x = static_cast<float>(Held(D::Right) - Held(D::Left));
        return pad;
    }

private:
    int Held(DpadDirection d) const { return dpad[static_cast<size_t>(d)] ? 1 : 0; }

    GamepadState pad;
    std::array<bool, 4> dpad{};
    float best = -1;
};

} // namespace Orvex::Platform
