#pragma once
// Device snapshots built from SDL's event stream.
//
// Policy: state comes from events, never from SDL's polled keyboard or mouse
// state, so "pressed this frame" is exact: a press and release inside one frame
// still counts as pressed. Gamepads are hot-plugged: a pad can come or go in any
// frame, and the next snapshot shows it. Touches keep one id per finger from
// down to up; a finger lifted in the frame it touched down is reported as began
// in that frame and as ended in the next, so neither phase is lost.

#include <SDL.h>

#include <array>
#include <vector>

#include "platform/Platform.h"
#include "platform/TouchTracker.h"

namespace Orvex::Platform::Sdl {

/// Window points to drawable pixels, origin bottom-left.
struct PixelMapping {
    int WindowWidth = 1, WindowHeight = 1;
    int DrawableWidth = 1, DrawableHeight = 1;

    Vector2 FromWindow(float x, float y) const;
    /// From SDL's normalised finger coordinates (0..1, y down).
    Vector2 FromNormalized(float x, float y) const;
};

class SdlInput final : public IInput {
public:
    /// Trigger travel (0..1) at which a trigger goes down, and below which it comes back up.
    static constexpr float TriggerDown = 0.5f, TriggerUp = 0.3f;

    SdlInput();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Starts a frame: clears the pressed flags and retires fingers that ended last frame.
    void BeginFrame();
    /// Feeds one event of this frame.
    void Handle(const SDL_Event& e, const PixelMapping& map);
    /// Ends the event stream of this frame: builds the gamepad snapshot.
    void EndEvents();
    /// The window lost focus: nothing is held any more, fingers are cancelled.
    void LoseFocus();
    /// Closes every open gamepad.
    void CloseAll();
    /// Number of gamepads open right now.
    int OpenPads() const { return static_cast<int>(pads.size()); }

    const KeyboardState* Keyboard() const override { return &keyboard; }
    const MouseState* Mouse() const override { return &mouse; }
    const GamepadState* Gamepad() const override { return pads.empty() ? nullptr : &gamepad; }
    const TouchscreenState* Touchscreen() const override { return hasTouch ? &touch.State() : nullptr; }

private:
    struct Pad {
        SDL_GameController* Controller = nullptr;
        SDL_JoystickID Id = -1;
        std::array<ButtonState, static_cast<size_t>(PadButton::Count)> Buttons{};
        std::array<ButtonState, 4> Dpad{}; ///< up, down, left, right
    };

    void Press(ButtonState& b, bool down);
    void HandleKey(const SDL_KeyboardEvent& e);
    void HandleFinger(const SDL_TouchFingerEvent& e, const PixelMapping& map);
    void OpenPad(int deviceIndex);
    void ClosePad(SDL_JoystickID id);
    Pad* FindPad(SDL_JoystickID id);

    KeyboardState keyboard;
    MouseState mouse;
    GamepadState gamepad;
    TouchTracker touch;
    bool hasTouch = false;
    std::vector<Pad> pads;
};

} // namespace Orvex::Platform::Sdl
