#pragma once
// Whatever devices are present, turned into one control record and a few
// one-frame menu signals.
//
// Precedence: when devices disagree in one frame, later ones win. Move comes
// from the left stick, then the d-pad, then WASD, then the touch stick; Aim
// from the right stick, then the arrows, then the mouse (only when nothing
// earlier aimed), then the touch stick. Bomb, Confirm, Back, Pause and
// AnyPress are the union of all devices. Any device may vanish in any frame.
//
// Scheme: the family used last. A touch makes it Touch; a pad's press or stick
// makes it Gamepad; a key, a click or real mouse movement makes it
// KeyboardMouse, also after touches (a laptop with a touchscreen).
//
// Snapshots are not trusted: a NaN or infinite axis or position counts as zero, a huge
// axis as full deflection its way, a touch count beyond the storage as the storage.

#include <cstdint>
#include <optional>

#include "core/Vector.h"
#include "game/Controls.h"
#include "input/KeyBindings.h"
#include "platform/Platform.h"

namespace Orvex::Input {

using Core::Vector2;

/// The device family used last.
enum class Scheme : int32_t { Gamepad = 0, KeyboardMouse = 1, Touch = 2 };

class InputRouter {
public:
    /// A floating virtual stick; positions in screen pixels.
    struct Stick {
        bool Active = false;
        int32_t TouchId = 0;
        Vector2 Origin;  ///< follows the finger at StickRadius when dragged farther
        Vector2 Current;
        Vector2 Value;   ///< deflection, length 0..1
    };

    Input::Scheme Scheme = Scheme::KeyboardMouse;
    bool Confirm = false;
    bool Back = false;
    bool Pause = false;
    bool AnyPress = false;
    std::optional<Vector2> TapPosition; ///< screen pixels
    Game::Controls Controls;
    Stick MoveStick, AimStick;
    bool BombHeld = false;
    /// Screen y in pixels that the touch buttons keep below (the HUD's lowest line); negative:
    /// the safe area's top.
    float ReservedTop = -1;
    /// The keyboard's move, fire, bomb and pause keys. Both Shift keys bomb too while no action has them.
    KeyBindings Keys;

    /// Reads devices and the screen through the platform; both must outlive the router.
    InputRouter(const Platform::IInput& devices, const Platform::ISystem& system);

    /// Rebuilds this frame's signals. `playerScreen` is the ship in screen pixels.
    void Update(Vector2 playerScreen, bool playing);

    /// Forgets touches on their way to a tap: a finger that went down before now confirms nothing
    /// when it lifts. Called when the screen changes.
    void ForgetPresses() { touchTapped = false; }

    /// Radial dead zone rescaled so output runs 0..1 from the zone's edge to full deflection.
    static Vector2 DeadZone(Vector2 v, float dead);

    // Touch layout in screen pixels, from the current screen and safe area.
    float StickRadius() const;
    float BombButtonRadius() const { return 0.62f * StickRadius(); }
    Vector2 BombButtonCenter() const;
    /// Never smaller than a fingertip on a tall screen.
    float PauseButtonRadius() const;
    /// Below ReservedTop with room for its touch zone, at the safe area's left.
    Vector2 PauseButtonCenter() const;
    bool TouchUiVisible() const { return Scheme == Scheme::Touch; }

private:
    const Platform::IInput& devices;
    const Platform::ISystem& system;
    int32_t bombTouch = -1;
    int32_t pauseTouch = -1;
    bool touchTapped = false;
    Vector2 lastMouse;

    bool ReadGamepad(const Platform::GamepadState& pad, Game::Controls& c, Vector2& aimSoFar);
    bool ReadKeyboard(const Platform::KeyboardState& keys, Game::Controls& c, Vector2& aimSoFar);
    bool ReadMouse(const Platform::MouseState& mouse, Vector2 playerScreen, Game::Controls& c, Vector2 aimSoFar);
    bool MouseWoke(const Platform::MouseState& mouse) const;
    bool UpdateTouch(Game::Controls& c, bool playing);
    void TouchBegan(const Platform::Touch& t, Game::Controls& c, bool playing);
    void Track(Stick& s, Vector2 pos) const;
    static bool AnyButton(const Platform::GamepadState& pad);
};

} // namespace Orvex::Input
