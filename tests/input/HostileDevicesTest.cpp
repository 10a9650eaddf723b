// Devices may report anything: NaN, infinite or huge axes and positions, a touch count the
// snapshot cannot hold. The controls that come out are always finite and in range.
#include <cmath>
#include <limits>

#include "InputFixture.h"

namespace Orvex::Input::Testing {
namespace {

using Core::Vector2;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// False for NaN and for both infinities, so one bad component fails the whole vector.
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

class HostileDevices : public RouterFixture {};

TEST_F(HostileDevices, StickAxesOfAnyValue) {
    struct Case {
        Vector2 stick;
        Vector2 move; // expected
    };
    // One non-finite component zeroes the whole stick: {NaN, 0.5} gives {0, 0}, not {0, 0.5}. A
    // huge finite stick keeps its direction at length 1. The square of 1e20 already overflows a
    // float, so dividing by a plain float length would give 0 where 1 is expected.
    const Case cases[] = {
        {{NaN, 0.5f}, {0, 0}},      {{Inf, 0}, {0, 0}},          {{-Inf, -Inf}, {0, 0}},
        {{1e20f, 0}, {1, 0}},       {{0, -3e38f}, {0, -1}},       {{3e38f, 3e38f}, Vector2{1, 1}.Normalized()},
        {{1e7f, -1e7f}, Vector2{1, -1}.Normalized()},
    };
    for (const Case& c : cases) {
        Pad().LeftStick = c.stick;
        Pad().RightStick = c.stick;
        // A pushed d-pad replaces the left stick, so it stays at zero here and Move comes from the
        // stick.
        Pad().Dpad = {};
        Frame();
        const auto& out = router.Controls;
        EXPECT_NEAR(out.Move.x, c.move.x, 1e-4f) << c.stick.x << "," << c.stick.y;
        EXPECT_NEAR(out.Move.y, c.move.y, 1e-4f) << c.stick.x << "," << c.stick.y;
        EXPECT_NEAR(out.Aim.x, c.move.x, 1e-4f);
        EXPECT_NEAR(out.Aim.y, c.move.y, 1e-4f);
    }
}

TEST_F(HostileDevices, DpadOfAnyValue) {
    for (Vector2 d : {Vector2{NaN, 1}, Vector2{Inf, 0}, Vector2{1e30f, 0}}) {
        Pad().LeftStick = {};
        Pad().Dpad = d;
        Frame();
        EXPECT_TRUE(Finite(router.Controls.Move));
        EXPECT_LE(router.Controls.Move.Magnitude(), 1.0001f);
    }
    // A huge but finite push still has a direction, so it must come out as full right and not be
    // dropped like a non-finite one.
    Pad().Dpad = {1e30f, 0};
    Frame();
    EXPECT_NEAR(router.Controls.Move.x, 1, 1e-5f);
}

TEST_F(HostileDevices, MouseAndShipPositionsOfAnyValue) {
    for (Vector2 p : {Vector2{NaN, 3}, Vector2{Inf, -Inf}, Vector2{3e38f, -3e38f}}) {
        Mouse().Position = p;
        Mouse().Left = {true, true};
        // With the ship at the pointer, the offset between them is NaN for the first two values
        // (Inf - Inf is NaN) and zero for the last.
        ship = p;
        Frame();
        EXPECT_TRUE(Finite(router.Controls.Aim));
        EXPECT_LE(router.Controls.Aim.Magnitude(), 1.0001f);
        // The click must still be reported, with a finite position in place of the bad one.
        ASSERT_TRUE(router.TapPosition.has_value());
        EXPECT_TRUE(Finite(*router.TapPosition));
    }
}

TEST_F(HostileDevices, TouchesOfAnyValueAndCount) {
    auto& screen = devices.Touches.emplace();
    screen.Count = 2;
    screen.Touches[0] = {1, Platform::TouchPhase::Began, {200, 200}};
    screen.Touches[1] = {2, Platform::TouchPhase::Began, {1000, 300}};
    Frame();
    ASSERT_TRUE(router.MoveStick.Active);
    // The sticks stay held through the loop, so anything a bad position left in a stick's state
    // would show in the next pass too.
    for (Vector2 p : {Vector2{NaN, 0}, Vector2{Inf, 5}, Vector2{-3e38f, 3e38f}}) {
        screen.Touches[0] = {1, Platform::TouchPhase::Moved, p};
        screen.Touches[1] = {2, Platform::TouchPhase::Moved, p};
        Frame();
        EXPECT_TRUE(Finite(router.MoveStick.Value) && Finite(router.AimStick.Value));
        EXPECT_TRUE(Finite(router.Controls.Move) && Finite(router.Controls.Aim));
        EXPECT_LE(router.Controls.Move.Magnitude(), 1.0001f);
        EXPECT_LE(router.Controls.Aim.Magnitude(), 1.0001f);
    }
    // A count beyond the storage reads the storage; a negative one reads nothing.
    for (int count : {1000, -5}) {
        screen.Count = count;
        Frame();
        EXPECT_TRUE(Finite(router.Controls.Move));
    }
}

} // namespace
} // namespace Orvex::Input::Testing
