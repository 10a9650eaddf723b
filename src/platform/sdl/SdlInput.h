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

#include "platform/InputTracker.h"
#include "platform/Platform.h"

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
    /// This frame unplugged the pad used last, or the last pad there was.
    bool PadLost() const { return padLost; }

    const KeyboardState* Keyboard() const override { return &devices.Keyboard(); }
    const MouseState* Mouse() const override { return &devices.Mouse(); }
    const GamepadState* Gamepad() const override { return pads.empty() ? nullptr : &gamepad; }
    const TouchscreenState* Touchscreen() const override { return hasTouch ? &devices.Touchscreen() : nullptr; }
    bool CanRumble() const override;
    void Rumble(float low, float high, float seconds) override;

private:
    struct Pad {
        SDL_GameController* Controller = nullptr;
        SDL_JoystickID Id = -1;
        PadTracker Book;
    };

    void HandleKey(const SDL_KeyboardEvent& e);
    void HandleFinger(const SDL_TouchFingerEvent& e, const PixelMapping& map);
    void OpenPad(int deviceIndex);
    void ClosePad(SDL_JoystickID id);
    Pad* FindPad(SDL_JoystickID id);
    void Used(SDL_JoystickID id) { lastUsed = id; }

    InputTracker devices;
    PadMerger merger;
    GamepadState gamepad;
    bool hasTouch = false;
    std::vector<Pad> pads;
    SDL_JoystickID lastUsed = -1;
    bool padLost = false;
};

} // namespace Orvex::Platform::Sdl
