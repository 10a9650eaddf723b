#pragma once
// Device snapshots built from the browser's event stream.
//
// Policy: browser callbacks only queue events; BeginFrame applies the queue,
// so "pressed this frame" is exact even when a key goes down and up between
// two frames. Touch ids are our own, one per finger from down to up; a finger
// lifted in the frame it touched down is reported as began in that frame and as
// ended in the next. Fingers that ended stay listed in their frame. Positions
// arrive already in drawable pixels with the origin at the bottom-left.
// Plain C++: the browser glue lives in WebPlatform.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/InputTracker.h"
#include "platform/Platform.h"

namespace Orvex::Platform::Web {

/// A key from the DOM's `code` (layout-independent position) and `key` (printed letter).
std::optional<Key> MapDomKey(std::string_view code, std::string_view key);

/// One pad as the Gamepad API reports it. Pads without the "standard" mapping are read
/// by the same indices (axes 0/1 move, 2/3 aim, buttons 0-3 the face, 4-7 shoulders and
/// triggers, 8/9 select and start), which is how most of them are laid out.
struct PadSample {
    std::array<float, 4> Axes{};     ///< left x, left y, right x, right y; y grows downward
    std::array<float, 17> Buttons{}; ///< 0..1 each
};

class WebInput final : public IInput {
public:
    static constexpr size_t MaxQueued = 1024; ///< beyond this, motion events are dropped

    WebInput();

    // Called from browser callbacks, between frames.
    void QueueKey(std::optional<Key> key, bool down, bool repeat);
    void QueueMouseMove(Vector2 p);
    /// `button`: 0 left, 2 right (DOM numbering).
    void QueueMouseButton(int button, bool down, Vector2 p);
    /// `domId`: the browser's touch identifier.
    void QueueTouch(long domId, TouchPhase phase, Vector2 p);
    void QueueFocusLost();

    /// Starts a frame: clears pressed flags, retires ended fingers, applies the queue.
    void BeginFrame(std::span<const PadSample> pads);
    void SetTouchSupported(bool on) { touchSupported = on; }
    /// How Rumble reaches the pads; `canRumble`: a connected pad has a vibration actuator.
    using RumbleFn = void (*)(float low, float high, float seconds);
    void SetRumble(RumbleFn fn, bool canRumble) {
        rumble = fn;
        rumbleCapable = canRumble;
    }

    const KeyboardState* Keyboard() const override { return &devices.Keyboard(); }
    const MouseState* Mouse() const override { return &devices.Mouse(); }
    const GamepadState* Gamepad() const override { return hasPad ? &gamepad : nullptr; }
    const TouchscreenState* Touchscreen() const override { return touchSupported ? &devices.Touchscreen() : nullptr; }
    bool CanRumble() const override { return hasPad && rumbleCapable && rumble; }
    void Rumble(float low, float high, float seconds) override {
        if (CanRumble()) rumble(low, high, seconds);
    }

private:
    enum class Kind : uint8_t { Key, MouseMove, MouseButton, Touch, FocusLost };
    struct Event {
        Kind Type = Kind::Key;
        bool Down = false, Repeat = false;
        std::optional<Key> K;
        int Button = 0;
        long DomId = 0;
        TouchPhase Phase = TouchPhase::Began;
        Vector2 P;
    };

    void Queue(const Event& e);
    void Apply(const Event& e);
    void ApplyTouch(const Event& e);
    void ApplyPads(std::span<const PadSample> pads);

    std::vector<Event> queue;
    InputTracker devices;
    PadTracker padLevels; ///< every pad's levels combined: the API reports levels, not events
    PadMerger merger;
    GamepadState gamepad;
    bool hasPad = false;
    bool touchSupported = false;
    RumbleFn rumble = nullptr;
    bool rumbleCapable = false;
};

/// Tells, frame by frame from the pads' slots, whether the pad in use was unplugged.
class PadPresence {
public:
    static constexpr int Slots = 32;
    /// `connected`: one bit per Gamepad API index; `used`: the slot that gave input this frame, or -1.
    /// True when the slot used last, or the last pad there was, went away.
    bool Update(uint32_t connected, int used) {
        const uint32_t gone = previous & ~connected;
        const bool lost = gone && ((lastUsed >= 0 && (gone >> lastUsed & 1u)) || connected == 0);
        if (used >= 0 && used < Slots) lastUsed = used;
        else if (lastUsed >= 0 && !(connected >> lastUsed & 1u)) lastUsed = -1;
        previous = connected;
        return lost;
    }

private:
    uint32_t previous = 0;
    int lastUsed = -1;
};

} // namespace Orvex::Platform::Web
