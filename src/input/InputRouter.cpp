/*
 * Merges gamepad, keyboard, mouse and touch into one control record and one-frame menu flags.
 * Update fills a fresh record device by device and publishes it at the end, so the reading order
 * is the precedence. The first three also share the aim found so far, which keeps the mouse from
 * overriding a stick or the arrows. Scheme is replaced only after all reading, so the readers
 * still see the previous frame's family. Touch ids, sticks, the last mouse position and the
 * pending tap carry over between frames.
 */
#include "input/InputRouter.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Input {

using Platform::Key;
using Platform::PadButton;
using Platform::TouchPhase;

namespace {

// Devices report what they like: a NaN or infinite axis counts as centred, a huge one is
// scaled down to unit size (keeping its direction), so no length below overflows.
Vector2 SaneAxes(Vector2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
    const float big = std::max(std::abs(v.x), std::abs(v.y));
    return big > 1e6f ? v / big : v;
}

// Screen positions: NaN or infinity is taken as the origin, and finite ones are held to
// a range whose differences and squares stay finite.
Vector2 SanePosition(Vector2 p) {
    constexpr float Limit = 1e9f;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    return {std::clamp(p.x, -Limit, Limit), std::clamp(p.y, -Limit, Limit)};
}

} // namespace

InputRouter::InputRouter(const Platform::IInput& devices_, const Platform::ISystem& system_)
    : devices(devices_), system(system_) {}

// Needs 0 < dead < 1: with zero, a centred stick would be divided by its own zero length. With
// dead 0.2 a deflection of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and a diagonal longer than 1 is
// capped at 1.
Vector2 InputRouter::DeadZone(Vector2 v, float dead) {
    v = SaneAxes(v);
    float m = v.Magnitude();
    if (m < dead) return {};
    float k = std::min(1.0f, (m - dead) / (1 - dead));
    return v / m * k;
}

float InputRouter::StickRadius() const {
    return 0.13f * static_cast<float>(std::min(system.ScreenWidth(), system.ScreenHeight()));
}

Vector2 InputRouter::BombButtonCenter() const {
    return {system.SafeArea().XMax() - 1.15f * StickRadius(), 0.55f * static_cast<float>(system.ScreenHeight())};
}

float InputRouter::PauseButtonRadius() const {
    // 0.028 of the long side: about 48 points across on a phone 852 points tall.
    const int longSide = std::max(system.ScreenWidth(), system.ScreenHeight());
    // The short side decides on 1920x1080 (56.2 against 53.8 pixels), the long side on 852x393
    // (20.4 against 23.9); they cross at a ratio of about 1.86.
    return std::max(0.4f * StickRadius(), 0.028f * static_cast<float>(longSide));
}

Vector2 InputRouter::PauseButtonCenter() const {
    Core::Rect safe = system.SafeArea();
    float r = StickRadius();
    float y = safe.YMax() - 1.7f * r;
    // On a tall screen the HUD reaches lower than 1.7 r: the button's touch zone stays under it.
    float q = PauseButtonRadius();
    // 1.6 q is the radius TouchBegan accepts, so the two numbers must change together. The min can
    // only lower the button.
    if (ReservedTop >= 0) y = std::min(y, ReservedTop - 1.6f * q);
    return {safe.XMin() + std::max(0.55f * r, 1.3f * q), y};
}

bool InputRouter::AnyButton(const Platform::GamepadState& pad) {
    for (PadButton b : {PadButton::South, PadButton::North, PadButton::East, PadButton::West, PadButton::Start})
        if (pad[b].Pressed) return true;
    return false;
}

void InputRouter::Update(Vector2 playerScreen, bool playing) {
    playerScreen = SanePosition(playerScreen);
    Confirm = Back = Pause = AnyPress = false;
    TapPosition.reset();
    Game::Controls c;
    Vector2 aimSoFar;
    bool padActive = false, keyMouseActive = false;

    if (const auto* pad = devices.Gamepad()) padActive = ReadGamepad(*pad, c, aimSoFar);
    if (const auto* keys = devices.Keyboard()) keyMouseActive |= ReadKeyboard(*keys, c, aimSoFar);
    if (const auto* mouse = devices.Mouse()) {
        // While touching, the mouse is read only once it really moves or clicks.
        bool woke = Scheme == Scheme::Touch && MouseWoke(*mouse);
        // ReadMouse stands before woke so that it runs even when woke is already true. The else
        // branch keeps lastMouse current, so drift of two pixels or less a frame never adds up to
        // a wake.
        if (Scheme != Scheme::Touch || woke) keyMouseActive |= ReadMouse(*mouse, playerScreen, c, aimSoFar) || woke;
        else lastMouse = mouse->Position;
    }
    bool touched = UpdateTouch(c, playing);

    if (touched) Scheme = Scheme::Touch;
    else if (padActive) Scheme = Scheme::Gamepad;
    else if (keyMouseActive) Scheme = Scheme::KeyboardMouse;
    Controls = c;
}

bool InputRouter::ReadGamepad(const Platform::GamepadState& pad, Game::Controls& c, Vector2& aimSoFar) {
    Vector2 move = DeadZone(pad.LeftStick, 0.2f);
    Vector2 aim = DeadZone(pad.RightStick, 0.3f);
    const Vector2 dpad = SaneAxes(pad.Dpad);
    // The d-pad replaces the stick at full deflection: up and right together give about 0.71 on
    // each axis, not a length of 1.41.
    if (dpad.SqrMagnitude() > 0.1f) move = dpad.Normalized();
    bool active = !move.IsZero() || !aim.IsZero();
    c.Move = move;
    c.Aim = aim;
    aimSoFar = aim;

    if (pad[PadButton::RightTrigger].Pressed || pad[PadButton::LeftTrigger].Pressed ||
        pad[PadButton::RightShoulder].Pressed || pad[PadButton::LeftShoulder].Pressed) {
        c.Bomb = true;
        active = true;
    }
    if (pad[PadButton::South].Pressed) Confirm = active = true;
    if (pad[PadButton::East].Pressed || pad[PadButton::Select].Pressed) Back = active = true;
    if (pad[PadButton::Start].Pressed) Pause = Confirm = active = true;
    if (AnyButton(pad)) AnyPress = active = true;
    return active;
}

bool InputRouter::ReadKeyboard(const Platform::KeyboardState& keys, Game::Controls& c, Vector2& aimSoFar) {
    auto axis = [&](Key plus, Key minus) {
        return (keys[plus].Held ? 1.0f : 0.0f) - (keys[minus].Held ? 1.0f : 0.0f);
    };
    Vector2 wasd{axis(Keys[Action::MoveRight], Keys[Action::MoveLeft]),
                 axis(Keys[Action::MoveUp], Keys[Action::MoveDown])};
    Vector2 arrows{axis(Keys[Action::FireRight], Keys[Action::FireLeft]),
                   axis(Keys[Action::FireUp], Keys[Action::FireDown])};
    auto spareShift = [&](Key k) { return keys[k].Pressed && !Keys.ActionOf(k); };
    bool active = false;
    if (!wasd.IsZero()) {
        c.Move = wasd.Normalized();
        active = true;
    }
    if (!arrows.IsZero()) {
        c.Aim = arrows.Normalized();
        aimSoFar = c.Aim;
        active = true;
    }
    if (keys[Keys[Action::Bomb]].Pressed || spareShift(Key::LeftShift) || spareShift(Key::RightShift))
        c.Bomb = active = true;
    if (keys[Key::Enter].Pressed || keys[Key::KeypadEnter].Pressed || keys[Key::Space].Pressed)
        Confirm = active = true;
    if (keys[Key::Escape].Pressed) Back = Pause = active = true;
    if (keys[Keys[Action::Pause]].Pressed) Pause = active = true;
    if (keys.AnyPressed) AnyPress = active = true;
    return active;
}

bool InputRouter::ReadMouse(const Platform::MouseState& mouse, Vector2 playerScreen, Game::Controls& c,
                            Vector2 aimSoFar) {
    Vector2 p = SanePosition(mouse.Position);
    Vector2 previous = lastMouse;
    lastMouse = p;
    bool active = false;
    bool moved = (p - previous).SqrMagnitude() > 4;
    // After the click itself, a button held on a still mouse aims only if KeyboardMouse is already
    // the scheme, so it cannot take over from a gamepad in use. Moved means more than 2 pixels,
    // the root of the 4 above.
    if (mouse.Left.Held && aimSoFar.IsZero() &&
        (moved || Scheme == Scheme::KeyboardMouse || mouse.Left.Pressed)) {
        Vector2 d = p - playerScreen;
        if (d.SqrMagnitude() > 1) c.Aim = d.Normalized();
        active = true;
    }
    if (mouse.Right.Pressed) c.Bomb = active = true;
    if (mouse.Left.Pressed) {
        AnyPress = Confirm = active = true;
        TapPosition = p;
    }
    return active;
}

bool InputRouter::MouseWoke(const Platform::MouseState& mouse) const {
    return (mouse.Position - lastMouse).SqrMagnitude() > 4 || mouse.Left.Pressed || mouse.Right.Pressed;
}

void InputRouter::TouchBegan(const Platform::Touch& t, Game::Controls& c, bool playing) {
    AnyPress = true;
    touchTapped = true;
    if (!playing) return;
    Vector2 p = SanePosition(t.Position);
    float halfWidth = static_cast<float>(system.ScreenWidth()) * 0.5f;
    auto claim = [&](Stick& s) { s = Stick{true, t.Id, p, p, {}}; };
    // The buttons are tested before the screen halves, so a finger on one never becomes a stick. A
    // finger that finds its half's stick taken gets no role.
    if (Vector2::Distance(p, PauseButtonCenter()) < 1.6f * PauseButtonRadius()) {
        pauseTouch = t.Id;
    } else if (Vector2::Distance(p, BombButtonCenter()) < 1.3f * BombButtonRadius()) {
        bombTouch = t.Id;
        c.Bomb = true;
    } else if (p.x < halfWidth && !MoveStick.Active) {
        claim(MoveStick);
    } else if (p.x >= halfWidth && !AimStick.Active) {
        claim(AimStick);
    }
}

bool InputRouter::UpdateTouch(Game::Controls& c, bool playing) {
    const auto* screen = devices.Touchscreen();
    if (!screen) return false;
    bool moveSeen = false, aimSeen = false, bombDown = false, pauseDown = false, result = false;

    // A snapshot claiming more fingers than it holds is read up to its storage.
    const int count = std::clamp(screen->Count, 0, Platform::TouchscreenState::MaxTouches);
    for (const Platform::Touch& t : std::span(screen->Touches.data(), static_cast<size_t>(count))) {
        // Runs before the tracking below, so a new finger is matched to its stick in the same
        // frame; otherwise the check after the loop would release that stick at once.
        if (t.Phase == TouchPhase::Began) TouchBegan(t, c, playing);
        bool down = t.Phase != TouchPhase::Ended && t.Phase != TouchPhase::Canceled;
        for (auto [stick, seen] : {std::pair{&MoveStick, &moveSeen}, std::pair{&AimStick, &aimSeen}}) {
            if (!stick->Active || stick->TouchId != t.Id) continue;
            if (down) Track(*stick, SanePosition(t.Position));
            else stick->Active = false;
            *seen = true;
        }
        if (t.Id == bombTouch) {
            bombDown = down;
            if (!down) bombTouch = -1;
        }
        if (t.Id == pauseTouch) {
            pauseDown = down;
            if (!down) {
                const Vector2 p = SanePosition(t.Position);
                // Pause acts on the lift, within 2 radii against 1.6 for the touch down, so a
                // finger that slides a little still pauses and one dragged away does not.
                if (Vector2::Distance(p, PauseButtonCenter()) < 2 * PauseButtonRadius()) Pause = true;
                pauseTouch = -1;
            }
        }
        // The first finger to lift uses up the tap; others still down confirm nothing unless a new
        // touch begins.
        if (!down && !playing && touchTapped) {
            Confirm = true;
            TapPosition = SanePosition(t.Position);
            touchTapped = false;
        }
        result = true;
    }

    // A finger gone from the snapshot without an end phase must free its role here, or its stick
    // would stay pushed and refuse new fingers.
    if (!moveSeen) MoveStick.Active = false;
    if (!aimSeen) AimStick.Active = false;
    if (!bombDown) bombTouch = -1;
    if (!pauseDown) pauseTouch = -1;
    BombHeld = bombTouch >= 0;

    if (!playing) {
        // Sticks are claimed only when a touch begins, so a finger held from a menu into play
        // steers nothing until it touches again.
        MoveStick.Active = AimStick.Active = false;
        return result;
    }
    if (MoveStick.Active) c.Move = MoveStick.Value;
    // 0.0225 is 0.15 squared. Undoing the dead zone gives 0.12 + 0.15 * 0.88 = 0.252, so the
    // finger must be about a quarter of the radius out to fire. Aim gets unit length, whereas Move
    // keeps the deflection.
    if (AimStick.Active && AimStick.Value.SqrMagnitude() > 0.0225f) c.Aim = AimStick.Value.Normalized();
    return result;
}

void InputRouter::Track(Stick& s, Vector2 pos) const {
    s.Current = pos;
    float r = StickRadius();
    if (r <= 0) { // a zero-sized screen has no room for a stick
        s.Value = {};
        return;
    }
    Vector2 d = pos - s.Origin;
    // The origin trails the finger, so turning back responds at once. With r = 100, a finger 250
    // right of the origin moves the origin 150 right, leaving d at 100 and full deflection.
    if (d.Magnitude() > r) {
        s.Origin = pos - d.Normalized() * r;
        d = pos - s.Origin;
    }
    s.Value = DeadZone(d / r, 0.12f);
}

} // namespace Orvex::Input
