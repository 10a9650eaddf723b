/*
 * Turns SDL events into the game's keyboard, mouse, touch and gamepad state. A frame runs
 * BeginFrame, then Handle for each event, then EndEvents. Handle sends keys, mouse and fingers to
 * the shared devices tracker, with positions converted by PixelMapping, while each open controller
 * collects its buttons in its own Book. EndEvents merges the pads into the single gamepad state,
 * so it has to come after the frame's last event.
 */
#include "platform/sdl/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Orvex::Platform::Sdl {

namespace {

// The keys that exist only to be bound to an action, by position like the movement keys.
std::optional<Key> MapBindableKey(SDL_Scancode sc) {
    // M, P and Q are left out because MapKey finds them by letter; adding them here would tie them
    // to a position.
    static constexpr struct {
        SDL_Scancode Code;
        Key K;
    } Table[] = {
        {SDL_SCANCODE_B, Key::B}, {SDL_SCANCODE_C, Key::C}, {SDL_SCANCODE_E, Key::E}, {SDL_SCANCODE_F, Key::F},
        {SDL_SCANCODE_G, Key::G}, {SDL_SCANCODE_H, Key::H}, {SDL_SCANCODE_I, Key::I}, {SDL_SCANCODE_J, Key::J},
        {SDL_SCANCODE_K, Key::K}, {SDL_SCANCODE_L, Key::L}, {SDL_SCANCODE_N, Key::N}, {SDL_SCANCODE_O, Key::O},
        {SDL_SCANCODE_R, Key::R}, {SDL_SCANCODE_T, Key::T}, {SDL_SCANCODE_U, Key::U}, {SDL_SCANCODE_V, Key::V},
        {SDL_SCANCODE_X, Key::X}, {SDL_SCANCODE_Y, Key::Y}, {SDL_SCANCODE_Z, Key::Z}, {SDL_SCANCODE_0, Key::Digit0},
        {SDL_SCANCODE_1, Key::Digit1}, {SDL_SCANCODE_2, Key::Digit2}, {SDL_SCANCODE_3, Key::Digit3},
        {SDL_SCANCODE_4, Key::Digit4}, {SDL_SCANCODE_5, Key::Digit5}, {SDL_SCANCODE_6, Key::Digit6},
        {SDL_SCANCODE_7, Key::Digit7}, {SDL_SCANCODE_8, Key::Digit8}, {SDL_SCANCODE_9, Key::Digit9},
    };
    for (const auto& e : Table)
        if (e.Code == sc) return e.K;
    return std::nullopt;
}

// Movement keys by position (scancode), so WASD stays WASD on any layout;
// the mnemonic keys (P, Q, M) by the letter printed on them (keycode).
std::optional<Key> MapKey(const SDL_Keysym& k) {
    switch (k.scancode) {
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    default: break;
    }
    // Position wins: a scancode matched so far never reaches the letters below. On a French AZERTY
    // keyboard M sits where a US one has the semicolon; that scancode matches nothing above, so
    // its keycode gives Key::M.
    if (auto bound = MapBindableKey(k.scancode)) return bound;
    switch (k.sym) {
    case SDLK_p: return Key::P;
    case SDLK_q: return Key::Q;
    case SDLK_m: return Key::M;
    default: return std::nullopt;
    }
}

// SDL names the face buttons by the Xbox layout, so A is the lower one, South. The d-pad is left
// to MapDpad, and the triggers arrive as axes.
std::optional<PadButton> MapPadButton(uint8_t b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::North;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Select;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    default: return std::nullopt;
    }
}

std::optional<DpadDirection> MapDpad(uint8_t b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return DpadDirection::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return DpadDirection::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return DpadDirection::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return DpadDirection::Right;
    default: return std::nullopt;
    }
}

float Axis(SDL_GameController* c, SDL_GameControllerAxis a) {
    // SDL's range is -32768 to 32767, so full negative travel gives slightly less than -1 and
    // needs the clamp.
    return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f, -1.0f, 1.0f);
}

// SDL's stick y grows downward; ours grows upward.
Vector2 Stick(SDL_GameController* c, SDL_GameControllerAxis x, SDL_GameControllerAxis y) {
    return {Axis(c, x), -Axis(c, y)};
}

} // namespace

Vector2 PixelMapping::FromWindow(float x, float y) const {
    // Window units can be coarser than pixels, and y is flipped to grow upward. With an 800x600
    // window and a 1600x1200 drawable, (100, 50) becomes (200, 1100). The max keeps a window of
    // zero size from dividing by zero.
    const float sx = static_cast<float>(DrawableWidth) / static_cast<float>(std::max(1, WindowWidth));
    const float sy = static_cast<float>(DrawableHeight) / static_cast<float>(std::max(1, WindowHeight));
    return {x * sx, static_cast<float>(DrawableHeight) - y * sy};
}

Vector2 PixelMapping::FromNormalized(float x, float y) const {
    return {x * static_cast<float>(DrawableWidth), (1.0f - y) * static_cast<float>(DrawableHeight)};
}

SdlInput::SdlInput() {
    pads.reserve(8);
    // Some platforms list a touch device only after it is used, so HandleFinger sets this too.
    hasTouch = SDL_GetNumTouchDevices() > 0;
}

SdlInput::~SdlInput() { CloseAll(); }

void SdlInput::CloseAll() {
    for (Pad& p : pads)
        if (p.Controller) SDL_GameControllerClose(p.Controller);
    pads.clear();
}

void SdlInput::BeginFrame() {
    devices.BeginFrame();
    // A loss is reported until the next BeginFrame, which must therefore run before the frame's
    // events, or it would wipe out a fresh one.
    padLost = false;
    for (Pad& p : pads) p.Book.BeginFrame();
}

void SdlInput::HandleKey(const SDL_KeyboardEvent& e) {
    devices.KeyEvent(MapKey(e.keysym), e.type == SDL_KEYDOWN, e.repeat != 0);
}

void SdlInput::HandleFinger(const SDL_TouchFingerEvent& e, const PixelMapping& map) {
    hasTouch = true;
    const Vector2 p = map.FromNormalized(e.x, e.y);
    // Finger ids are told apart per touch device, so the key needs both ids.
    const TouchTracker::Key k{static_cast<int64_t>(e.touchId), static_cast<int64_t>(e.fingerId)};
    TouchTracker& touch = devices.Touch();
    if (e.type == SDL_FINGERDOWN) touch.Down(k, p);
    else if (e.type == SDL_FINGERMOTION) touch.Move(k, p);
    else touch.Up(k, p, TouchPhase::Ended);
}

void SdlInput::OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // Device indices shift as pads come and go; the instance id stays with the pad and is what
    // later events carry.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A repeated added event for an open pad stops here, so each pad is held once and closed once.
    if (id < 0 || FindPad(id)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    Pad p;
    p.Controller = c;
    p.Id = id;
    pads.push_back(p);
}

void SdlInput::ClosePad(SDL_JoystickID id) {
    auto it = std::find_if(pads.begin(), pads.end(), [id](const Pad& p) { return p.Id == id; });
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->Controller);
    pads.erase(it);
    // Another pad left plugged in keeps playing only if this one was not the one in use.
    if (id == lastUsed || pads.empty()) padLost = true;
    // Comes after the test above, which needs the old value. With pads 3 and 5 and 3 last used,
    // removing 5 leaves padLost alone; removing 3 sets it although 5 remains. No open pad has id
    // -1, as OpenPad rejects negative ids.
    if (id == lastUsed) lastUsed = -1;
}

bool SdlInput::CanRumble() const {
    return std::any_of(pads.begin(), pads.end(),
                       [](const Pad& p) { return SDL_GameControllerHasRumble(p.Controller) == SDL_TRUE; });
}

void SdlInput::Rumble(float low, float high, float seconds) {
    auto strength = [](float v) {
        // Non-finite values are replaced before the cast, since converting NaN to an integer is
        // undefined. 0.5 gives 32767 after truncation.
        return static_cast<Uint16>(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * 65535.0f : 0.0f);
    };
    // At most 5 seconds, so a request for 8 becomes 5000 ms.
    const float ms = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 5.0f) * 1000.0f : 0.0f;
    for (const Pad& p : pads) {
        // Pads without motors answer -1; that is not an error worth a word.
        if (SDL_GameControllerHasRumble(p.Controller))
            SDL_GameControllerRumble(p.Controller, strength(low), strength(high), static_cast<Uint32>(ms));
    }
}

SdlInput::Pad* SdlInput::FindPad(SDL_JoystickID id) {
    for (Pad& p : pads)
        if (p.Id == id) return &p;
    return nullptr;
}

void SdlInput::Handle(const SDL_Event& e, const PixelMapping& map) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(e.key); break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break; // touches are reported as touches only
        devices.MouseMove(map.FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // Buttons other than left and right still carry a position, so they are passed on as a
        // plain move.
        const Vector2 at = map.FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) devices.MouseButtonEvent(InputTracker::MouseButton::Left, down, at);
        else if (e.button.button == SDL_BUTTON_RIGHT) devices.MouseButtonEvent(InputTracker::MouseButton::Right, down, at);
        else devices.MouseMove(at);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: HandleFinger(e.tfinger, map); break;
    // SDL puts a device index in the added event but an instance id in the removed one, so the two
    // calls take different numbers.
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (Pad* p = FindPad(e.cbutton.which)) {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            // Only a press marks the pad as used; letting go of a button on another pad does not.
            if (down) Used(p->Id);
            if (auto b = MapPadButton(e.cbutton.button)) p->Book.Set(*b, down);
            if (auto d = MapDpad(e.cbutton.button)) p->Book.SetDpad(*d, down);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (Pad* p = FindPad(e.caxis.which)) {
            // About half of full travel, so a drifting stick does not mark its pad as used.
            if (std::abs(static_cast<int>(e.caxis.value)) > 16000) Used(p->Id);
            PadButton b;
            // Stick axes leave the switch here: EndEvents reads their position straight from the
            // controller.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) b = PadButton::LeftTrigger;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) b = PadButton::RightTrigger;
            else break;
            p->Book.SetTrigger(b, static_cast<float>(e.caxis.value) / 32767.0f);
        }
        break;
    default: break;
    }
}

void SdlInput::EndEvents() {
    merger.Begin();
    for (const Pad& p : pads) {
        merger.AddButtons(p.Book);
        merger.AddSticks(Stick(p.Controller, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY),
                         Stick(p.Controller, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY));
    }
    gamepad = merger.Finish();
}

// Only devices is told; the pads' Books keep their held buttons.
void SdlInput::LoseFocus() { devices.LoseFocus(); }

} // namespace Orvex::Platform::Sdl
