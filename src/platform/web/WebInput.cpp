/*
 * Turns browser events and gamepad samples into per-frame input state. The Queue methods only
 * record events; BeginFrame replays them into `devices` in arrival order and then combines the
 * pads into `gamepad`. Keys, mouse and touch therefore take effect at the next BeginFrame, not
 * when the browser reports them.
 */
#include "platform/web/WebInput.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Platform::Web {

namespace {

// PadButton order -> the standard mapping's button index.
constexpr std::array<int, 10> StandardIndex = {0, 1, 2, 3, 9, 8, 4, 5, 6, 7};
constexpr int DpadUp = 12, DpadDown = 13, DpadLeft = 14, DpadRight = 15;

// NaN would pass through std::clamp unchanged, so any value that is not finite counts as a centred
// stick.
float Clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

} // namespace

std::optional<Key> MapDomKey(std::string_view code, std::string_view key) {
    // Movement by position, so WASD stays WASD on any layout; mnemonics by the letter printed.
    struct Entry {
        std::string_view Code;
        Key K;
    };
    static constexpr Entry ByCode[] = {
        {"KeyW", Key::W},           {"KeyA", Key::A},           {"KeyS", Key::S},
        {"KeyD", Key::D},           {"ArrowUp", Key::Up},       {"ArrowDown", Key::Down},
        {"ArrowLeft", Key::Left},   {"ArrowRight", Key::Right}, {"Space", Key::Space},
        {"ShiftLeft", Key::LeftShift}, {"ShiftRight", Key::RightShift}, {"Enter", Key::Enter},
        {"NumpadEnter", Key::KeypadEnter}, {"Escape", Key::Escape},
        // Only for rebinding.
        {"KeyB", Key::B}, {"KeyC", Key::C}, {"KeyE", Key::E}, {"KeyF", Key::F}, {"KeyG", Key::G},
        {"KeyH", Key::H}, {"KeyI", Key::I}, {"KeyJ", Key::J}, {"KeyK", Key::K}, {"KeyL", Key::L},
        {"KeyN", Key::N}, {"KeyO", Key::O}, {"KeyR", Key::R}, {"KeyT", Key::T}, {"KeyU", Key::U},
        {"KeyV", Key::V}, {"KeyX", Key::X}, {"KeyY", Key::Y}, {"KeyZ", Key::Z},
        {"Digit0", Key::Digit0}, {"Digit1", Key::Digit1}, {"Digit2", Key::Digit2}, {"Digit3", Key::Digit3},
        {"Digit4", Key::Digit4}, {"Digit5", Key::Digit5}, {"Digit6", Key::Digit6}, {"Digit7", Key::Digit7},
        {"Digit8", Key::Digit8}, {"Digit9", Key::Digit9},
        {"ControlLeft", Key::LeftControl}, {"ControlRight", Key::RightControl},
    };
    // Position wins; the printed letter is tried only for codes missing from the table. On a
    // French layout the M key has the code "Semicolon", so it is found by its letter below.
    for (const Entry& e : ByCode)
        if (e.Code == code) return e.K;
    if (key == "p" || key == "P") return Key::P;
    if (key == "q" || key == "Q") return Key::Q;
    if (key == "m" || key == "M") return Key::M;
    return std::nullopt;
}

// Reserved up front so that queueing does not reallocate until the limit is passed.
WebInput::WebInput() { queue.reserve(MaxQueued); }

// MaxQueued is a limit for motion only. Other events are still added beyond it, because a lost
// release would leave a key or finger held down.
void WebInput::Queue(const Event& e) {
    if (queue.size() >= MaxQueued) {
        // A flood of events between two frames: keep presses and releases, drop motion.
        if (e.Type == Kind::MouseMove || (e.Type == Kind::Touch && e.Phase == TouchPhase::Moved)) return;
    }
    queue.push_back(e);
}

void WebInput::QueueKey(std::optional<Key> key, bool down, bool repeat) {
    Event e;
    e.Type = Kind::Key;
    e.K = key;
    e.Down = down;
    e.Repeat = repeat;
    Queue(e);
}

void WebInput::QueueMouseMove(Vector2 p) {
    Event e;
    e.Type = Kind::MouseMove;
    e.P = p;
    Queue(e);
}

void WebInput::QueueMouseButton(int button, bool down, Vector2 p) {
    Event e;
    e.Type = Kind::MouseButton;
    e.Button = button;
    e.Down = down;
    e.P = p;
    Queue(e);
}

void WebInput::QueueTouch(long domId, TouchPhase phase, Vector2 p) {
    // Set before queueing, so even a touch move that Queue drops counts as proof of a touch
    // screen.
    touchSupported = true;
    Event e;
    e.Type = Kind::Touch;
    e.DomId = domId;
    e.Phase = phase;
    e.P = p;
    Queue(e);
}

void WebInput::QueueFocusLost() {
    Event e;
    e.Type = Kind::FocusLost;
    Queue(e);
}

// A press and release that both fall between two frames still reach `devices` as two events. Pads
// have no events here, so their current levels are applied once, after the queue is emptied.
void WebInput::BeginFrame(std::span<const PadSample> pads) {
    devices.BeginFrame();
    for (const Event& e : queue) Apply(e);
    queue.clear();
    ApplyPads(pads);
}

void WebInput::Apply(const Event& e) {
    switch (e.Type) {
    case Kind::Key: devices.KeyEvent(e.K, e.Down, e.Repeat); break;
    case Kind::MouseMove: devices.MouseMove(e.P); break;
    case Kind::MouseButton:
        // Browser numbering: 0 is the left button and 2 the right. Other buttons are not tracked,
        // but their event still updates the pointer position.
        if (e.Button == 0) devices.MouseButtonEvent(InputTracker::MouseButton::Left, e.Down, e.P);
        else if (e.Button == 2) devices.MouseButtonEvent(InputTracker::MouseButton::Right, e.Down, e.P);
        else devices.MouseMove(e.P);
        break;
    case Kind::Touch: ApplyTouch(e); break;
    case Kind::FocusLost: devices.LoseFocus(); break;
    }
}

void WebInput::ApplyTouch(const Event& e) {
    // The first field is the same for every touch, so the browser's identifier alone tells fingers
    // apart.
    const TouchTracker::Key k{0, static_cast<int64_t>(e.DomId)};
    TouchTracker& touch = devices.Touch();
    if (e.Phase == TouchPhase::Began) touch.Down(k, e.P);
    else if (e.Phase == TouchPhase::Ended || e.Phase == TouchPhase::Canceled) touch.Up(k, e.P, e.Phase);
    else touch.Move(k, e.P);
}

// Merges all pads into one. With no pads the whole path still runs on zero levels, so a button
// held when its pad is unplugged is released instead of sticking.
void WebInput::ApplyPads(std::span<const PadSample> pads) {
    hasPad = !pads.empty();
    // Levels of every pad combined first: a button is down on any pad, a trigger as far as the furthest.
    std::array<bool, static_cast<size_t>(PadButton::Count)> down{};
    std::array<float, static_cast<size_t>(PadButton::Count)> travel{};
    std::array<bool, 4> d{};
    merger.Begin();
    for (const PadSample& p : pads) {
        for (size_t b = 0; b < down.size(); ++b) {
            // Triggers at 0.3 and 0.8 on two pads give a travel of 0.8. A button counts as down
            // only above 0.5, so exactly 0.5 is up.
            const float v = p.Buttons[static_cast<size_t>(StandardIndex[b])];
            down[b] = down[b] || v > 0.5f;
            travel[b] = std::max(travel[b], v);
        }
        d[0] = d[0] || p.Buttons[DpadUp] > 0.5f;
        d[1] = d[1] || p.Buttons[DpadDown] > 0.5f;
        d[2] = d[2] || p.Buttons[DpadLeft] > 0.5f;
        d[3] = d[3] || p.Buttons[DpadRight] > 0.5f;
        // Browser stick axes grow downwards, so y is negated: a stick pushed fully up reads -1 and
        // is passed on as +1.
        merger.AddSticks({Clamp1(p.Axes[0]), -Clamp1(p.Axes[1])}, {Clamp1(p.Axes[2]), -Clamp1(p.Axes[3])});
    }
    padLevels.BeginFrame();
    for (size_t b = 0; b < down.size(); ++b) {
        const auto which = static_cast<PadButton>(b);
        // Triggers pass on their analogue travel, leaving it to `padLevels` to handle; their
        // entries in `down` are not used.
        if (which == PadButton::LeftTrigger || which == PadButton::RightTrigger) padLevels.SetTrigger(which, travel[b]);
        else padLevels.Set(which, down[b]);
    }
    // The index is cast straight to DpadDirection, so the up, down, left, right order filled in
    // above has to follow that enum.
    for (size_t i = 0; i < d.size(); ++i) padLevels.SetDpad(static_cast<DpadDirection>(i), d[i]);
    // The buttons join the sticks added in the loop only after every level is set, and Finish then
    // yields the combined state.
    merger.AddButtons(padLevels);
    gamepad = merger.Finish();
}

} // namespace Orvex::Platform::Web
