// The input router on any device snapshot: frames of gamepad, keyboard, mouse and touch
// state read from the input. The Controls it gives are always finite, Move at most unit
// length and Aim unit or zero; sticks and tap positions stay finite.
#include <cmath>
#include <cstdint>

#include "FuzzInput.h"
#include "input/InputRouter.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

using Orvex::Core::Vector2;
using namespace Orvex::Platform;

// Each button's two flags come from separate 16-bit masks, so they can pair up in any way. Sticks
// are raw float bits, NaN and infinity included.
void ReadPad(Orvex::Fuzz::Bytes& in, GamepadState& pad) {
    pad.LeftStick = in.Vec();
    pad.RightStick = in.Vec();
    pad.Dpad = in.Vec();
    const uint16_t bits = in.Take<uint16_t>(), pressed = in.Take<uint16_t>();
    for (size_t i = 0; i < pad.Buttons.size(); ++i)
        pad.Buttons[i] = {((bits >> i) & 1) != 0, ((pressed >> i) & 1) != 0};
}

void ReadKeys(Orvex::Fuzz::Bytes& in, KeyboardState& keys) {
    keys = {};
    const int n = in.Take<uint8_t>() % 8;
    for (int i = 0; i < n; ++i) {
        const uint8_t k = in.Take<uint8_t>();
        // The remainder keeps the index below Key::Count, while the top bit also sets Pressed. Two
        // bytes may land on one key; the later one then decides Pressed.
        auto& b = keys[static_cast<Key>(k % static_cast<uint8_t>(Key::Count))];
        b.Held = true;
        b.Pressed = (k & 0x80) != 0;
    }
    keys.AnyPressed = in.Bit();
}

void ReadTouches(Orvex::Fuzz::Bytes& in, TouchscreenState& screen) {
    screen.Count = in.Take<int8_t>(); // any count, even one the storage cannot hold
    // Walks the storage, not Count, so the number of slots filled and the Count reported can
    // disagree either way.
    for (auto& t : screen.Touches) {
        t.Id = in.Take<uint8_t>() % 6;
        t.Phase = static_cast<TouchPhase>(in.Take<uint8_t>() % 5);
        t.Position = in.Vec();
        // Tested after a slot is filled, so the first touch is written even from an empty input;
        // slots after the break keep what emplace gave them.
        if (in.Empty()) break;
    }
}

// NaN and infinity fail in Finite, before the length is compared.
bool Length(Vector2 v, float most) { return Orvex::Fuzz::Finite(v) && v.Magnitude() <= most; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Orvex;
    Headless::HeadlessSystem system;
    Headless::HeadlessInput devices;
    Fuzz::Bytes in(data, size);
    system.Width = in.Take<int16_t>();
    system.Height = in.Take<int16_t>();
    if (in.Bit()) system.Safe = Core::Rect(in.Float(), in.Float(), in.Float(), in.Float());
    Input::InputRouter router(devices, system);
    for (int frame = 0; frame < 64 && !in.Empty(); ++frame) {
        // Bits 1, 2, 4 and 8 say which devices exist this frame, and 16 is the flag passed to
        // Update: 19 is 16 + 2 + 1, so pad and keys with the flag set. Each emplace starts a
        // device afresh, so its last snapshot does not carry over.
        const uint8_t present = in.Take<uint8_t>();
        if (present & 1) ReadPad(in, devices.Pad.emplace());
        else devices.Pad.reset();
        if (present & 2) ReadKeys(in, devices.Keys.emplace());
        else devices.Keys.reset();
        if (present & 4) {
            auto& m = devices.Pointer.emplace();
            m.Position = in.Vec();
            const uint8_t b = in.Take<uint8_t>();
            m.Left = {(b & 1) != 0, (b & 2) != 0};
            m.Right = {(b & 4) != 0, (b & 8) != 0};
        } else {
            devices.Pointer.reset();
        }
        if (present & 8) ReadTouches(in, devices.Touches.emplace());
        else devices.Touches.reset();

        router.Update(in.Vec(), (present & 16) != 0);
        const Game::Controls& c = router.Controls;
        // The 0.0001 above 1 leaves room for float rounding in a unit vector.
        FUZZ_CHECK(Length(c.Move, 1.0001f), "Move is not finite or longer than 1");
        FUZZ_CHECK(Length(c.Aim, 1.0001f), "Aim is not finite or longer than 1");
        FUZZ_CHECK(Length(router.MoveStick.Value, 1.0001f) && Length(router.AimStick.Value, 1.0001f),
                   "a touch stick is not finite");
        if (router.TapPosition) FUZZ_CHECK(Fuzz::Finite(*router.TapPosition), "a tap is not finite");
    }
    return 0;
}
