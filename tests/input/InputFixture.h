/*
 * Gives tests a router whose devices are plain data they can edit. A test sets device state
 * through the accessors, calls Frame() and reads the results from the router. A device exists only
 * once it has been asked for, so a test that never calls Pad() runs without a gamepad. Held keys,
 * sticks and positions last until the test changes them.
 */
#pragma once

#include <gtest/gtest.h>

#include "input/InputRouter.h"
#include "platform/headless/HeadlessPlatform.h"

namespace Orvex::Input::Testing {

using Platform::Headless::HeadlessInput;
using Platform::Headless::HeadlessSystem;

// A router over scripted devices. Each Frame() runs one Update and then clears
// the one-frame "pressed" flags, the way a backend's next snapshot would.
struct RouterFixture : ::testing::Test {
    HeadlessInput devices;
    HeadlessSystem system;
    // Declared after the devices and system it is built from, since members are constructed in
    // order.
    InputRouter router{devices, system};
    Core::Vector2 ship{640, 360};

    Platform::KeyboardState& Keys() {
        if (!devices.Keys) devices.Keys.emplace();
        return *devices.Keys;
    }
    Platform::GamepadState& Pad() {
        if (!devices.Pad) devices.Pad.emplace();
        return *devices.Pad;
    }
    Platform::MouseState& Mouse() {
        if (!devices.Pointer) devices.Pointer.emplace();
        return *devices.Pointer;
    }
    void Press(Platform::Key k) {
        Keys()[k].Pressed = true;
        // The snapshot keeps this flag apart from the keys, so both must be set together.
        Keys().AnyPressed = true;
    }
    void Frame(bool playing = true) {
        router.Update(ship, playing);
        if (devices.Keys) {
            for (auto& k : devices.Keys->Keys) k.Pressed = false;
            devices.Keys->AnyPressed = false;
        }
        if (devices.Pad)
            for (auto& b : devices.Pad->Buttons) b.Pressed = false;
        if (devices.Pointer) devices.Pointer->Left.Pressed = devices.Pointer->Right.Pressed = false;
    }
};

} // namespace Orvex::Input::Testing
