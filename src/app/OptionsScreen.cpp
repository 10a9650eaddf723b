/*
 * Runs the options menu: a page of settings and a page of key bindings, told apart by keysPage.
 * Rows lists what the current page shows for the devices at hand and Place gives those rows
 * positions; Update and Draw both go through them, so a tap lands on the row the player sees.
 * Update tries its inputs in the order key wait, tap, back, navigation, activation, and passes
 * changes to Step or Activate, which edit the caller's Options and answer whether anything
 * changed. Applying, saving and closing are left to the caller.
 */
#include "app/OptionsScreen.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/Palette.h"
#include "render/LineBatch.h"
#include "render/VectorFont.h"

namespace Orvex::App {

using Core::Vector2;
using Game::Palette;
using Input::Action;
using Input::KeyBindings;
using Platform::Key;
using Platform::PadButton;
using Render::VectorFont;

namespace {

// Sizes at full scale, in HUD units.
constexpr float TextSize = 3;
constexpr float TitleSize = 6;
constexpr float HintSize = 2.2f;
constexpr float Pitch = 6.4f;
constexpr float Width = 92;       // the widest label beside the widest value, with room between
// Stacked, for tall narrow screens: each value under its label, so the text can stay larger.
constexpr float StackedPitch = 10;
constexpr float StackedWidth = 52;
constexpr float Above = 13;       // title and the gap under it
constexpr float Below = 8;        // gap and the hint line
constexpr float Margin = 3;
// Waits before the first and the later repeats of a held pad direction, counted down by dt. Only
// vertical movement repeats.
constexpr float FirstRepeat = 0.4f, NextRepeat = 0.12f;

// "WASD" when every name is one letter, else "UP/LEFT/DOWN/RIGHT".
void AddFour(HintText& b, const KeyBindings& k, Action up, Action left, Action down, Action right) {
    const Action order[] = {up, left, down, right};
    bool single = true;
    for (Action a : order) single = single && KeyBindings::Name(k[a]).size() == 1;
    for (size_t i = 0; i < 4; ++i) {
        if (i && !single) b.Add("/");
        b.Add(KeyBindings::Name(k[order[i]]));
    }
}

bool Pressed(const Platform::KeyboardState& keys, Key k) { return keys[k].Pressed; }

// -1, 0 or 1 along one axis of the pad: the d-pad, else the left stick past half-way.
int PadAxis(const Platform::GamepadState& pad, bool vertical) {
    float d = vertical ? pad.Dpad.y : pad.Dpad.x;
    float s = vertical ? pad.LeftStick.y : pad.LeftStick.x;
    float v = std::abs(d) > 0.5f ? d : (std::abs(s) > 0.5f ? s : 0);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// % keeps the sign of v, so n is added before the second one: Wrap(-1, 3) is (-1 + 3) % 3 = 2. A
// count of 0 gives 0 instead of a division by zero.
int Wrap(int v, int n) { return n > 0 ? ((v % n) + n) % n : 0; }

// True for the rows drawn as "< value >" and changed in both directions. A row missing here is
// passed to Activate on a tap and drawn without arrows.
bool Steps(OptionsScreen::Row r) {
    using R = OptionsScreen::Row;
    switch (r) {
    case R::Music:
    case R::Effects:
    case R::Shake:
    case R::Flashing:
    case R::Grid:
    case R::Fullscreen:
    case R::Rumble:
    case R::Colours: return true;
    default: return false;
    }
}

// Width of "< value >" at text height `t`: the stroke font's cells are all alike.
float FramedWidth(std::string_view value, float t) {
    // Draw starts the value two cells in and ends the ">" at the right edge, so the two must stay
    // in step. A two-cell value at t = 3 takes 0.5 * (5 * 5.6 + 4) = 16.
    return t / 6 * (static_cast<float>(VectorFont::Cells(value) + 3) * 5.6f + 4);
}

// Meant for Key0 to Key9 only: the result is used as an Action number, so the key rows must keep
// the order of Action.
int KeyIndex(OptionsScreen::Row r) { return static_cast<int>(r) - static_cast<int>(OptionsScreen::Row::Key0); }

} // namespace

std::string_view KeyboardHint(const KeyBindings& keys, HintText& b) {
    b.size = 0;
    AddFour(b, keys, Action::MoveUp, Action::MoveLeft, Action::MoveDown, Action::MoveRight);
    b.Add(" MOVE   MOUSE OR ");
    bool arrows = keys[Action::FireUp] == Key::Up && keys[Action::FireDown] == Key::Down &&
                  keys[Action::FireLeft] == Key::Left && keys[Action::FireRight] == Key::Right;
    if (arrows) b.Add("ARROWS");
    else AddFour(b, keys, Action::FireUp, Action::FireLeft, Action::FireDown, Action::FireRight);
    b.Add(" FIRE   ").Add(KeyBindings::Name(keys[Action::Bomb])).Add(" BOMB   M MUTE");
    return b.View();
}

Core::Rect OptionsScreen::Layout::RowBox(int i) const {
    // The clamp keeps a stray index inside RowY. Boxes are one Pitch high around the row's middle,
    // so neighbours touch and a tap between two lines of text still hits a row.
    float y = RowY[static_cast<size_t>(std::clamp(i, 0, MaxRows - 1))];
    return Core::Rect(Left - 1.5f * Scale, y - 0.5f * Pitch, Right - Left + 3 * Scale, Pitch);
}

void OptionsScreen::Open() {
    keysPage = false;
    waiting = false;
    selected = 0;
    padHeld = padHeldX = 0;
    padRepeat = 0;
}

// selected is an index into this list, and the list can shrink when a device goes away, so code
// that uses selected clamps it first.
OptionsScreen::RowList OptionsScreen::Rows(const Devices& has) const {
    RowList l;
    auto add = [&](Row r) { l.Items[static_cast<size_t>(l.Count++)] = r; };
    if (keysPage) {
        for (int i = 0; i < Input::ActionCount; ++i) add(static_cast<Row>(static_cast<int>(Row::Key0) + i));
        add(Row::ResetKeys);
        add(Row::KeysBack);
        return l;
    }
    for (Row r : {Row::Music, Row::Effects, Row::Shake, Row::Flashing, Row::Grid}) add(r);
    if (has.Fullscreen) add(Row::Fullscreen);
    if (has.Rumble) add(Row::Rumble);
    add(Row::Colours);
    if (has.Keyboard) add(Row::Keys);
    add(Row::Back);
    return l;
}

OptionsScreen::Row OptionsScreen::Selected(const Devices& has) const {
    RowList l = Rows(has);
    return l.Items[static_cast<size_t>(std::clamp(selected, 0, l.Count - 1))];
}

OptionsScreen::Layout OptionsScreen::Place(Core::Rect safe, const Devices& has) const {
    Layout L;
    int n = Rows(has).Count;
    // The floor of 1 keeps the scale above zero even when the safe area is smaller than its
    // margins.
    float availW = std::max(1.0f, safe.width - 2 * Margin);
    float availH = std::max(1.0f, safe.height - 2 * Margin);
    // The largest scale, at most 1, at which the block fits both ways. Ten rows at Pitch are 13 +
    // 64 + 8 = 85 high, so an available height of 42.5 limits the scale to 0.5.
    auto fit = [&](float width, float pitch) {
        return std::min({1.0f, availW / width, availH / (Above + pitch * static_cast<float>(n) + Below)});
    };
    float wide = fit(Width, Pitch), stacked = fit(StackedWidth, StackedPitch);
    // Stacking must gain more than a quarter in size. Ten rows in 50 by 120 available units give
    // wide = 50 / 92 = 0.54 and stacked = 50 / 52 = 0.96; that is above 1.25 * 0.54 = 0.68, so the
    // rows stack.
    L.Stacked = stacked > 1.25f * wide;
    float pitch = L.Stacked ? StackedPitch : Pitch;
    float width = L.Stacked ? StackedWidth : Width;
    float height = Above + pitch * static_cast<float>(n) + Below;
    L.Scale = L.Stacked ? stacked : wide;
    float s = L.Scale;
    Vector2 c = safe.Center();
    float top = c.y + 0.5f * height * s;
    L.TitleY = top - TitleSize * s;
    L.Pitch = pitch * s;
    L.Text = TextSize * s;
    L.Left = c.x - 0.5f * width * s;
    L.Right = c.x + 0.5f * width * s;
    // y grows upwards, so later rows get smaller values, each the middle of its row. Ten unstacked
    // rows at scale 1 centred on 0 have top = 42.5 and the first row at 42.5 - 13 - 3.2 = 26.3.
    for (int i = 0; i < n; ++i)
        L.RowY[static_cast<size_t>(i)] = top - Above * s - (static_cast<float>(i) + 0.5f) * L.Pitch;
    L.HintY = c.y - 0.5f * height * s + 1.5f * s;
    return L;
}

std::string_view OptionsScreen::Label(Row r) const {
    switch (r) {
    case Row::Music: return "MUSIC VOLUME";
    case Row::Effects: return "EFFECTS VOLUME";
    case Row::Shake: return "SCREEN SHAKE";
    case Row::Flashing: return "FLASHING";
    case Row::Grid: return "GRID MOTION";
    case Row::Fullscreen: return "FULLSCREEN";
    case Row::Rumble: return "RUMBLE";
    case Row::Colours: return "ENEMY COLOURS";
    case Row::Keys: return "KEYS";
    case Row::ResetKeys: return "RESET KEYS";
    case Row::Back:
    case Row::KeysBack: return "BACK";
    default: return KeyBindings::ActionName(static_cast<Action>(KeyIndex(r)));
    }
}

std::string_view OptionsScreen::Value(Row r, const Devices& has, const Options& o, std::array<char, 16>& buf) const {
    auto percent = [&](int tenths) {
        // One place of buf is held back for the '%': 7 tenths become "70%". The view points into
        // buf, so the caller must keep buf while it uses the result.
        auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size() - 1, tenths * 10);
        size_t n = ec == std::errc() ? static_cast<size_t>(end - buf.data()) : 0;
        buf[n++] = '%';
        return std::string_view(buf.data(), n);
    };
    auto onOff = [](bool on) { return on ? std::string_view("ON") : std::string_view("OFF"); };
    switch (r) {
    case Row::Music: return percent(o.MusicVolume);
    case Row::Effects: return percent(o.EffectsVolume);
    case Row::Shake: return o.Shake == ShakeLevel::Full ? "FULL" : (o.Shake == ShakeLevel::Reduced ? "REDUCED" : "OFF");
    case Row::Flashing: return o.Flashing == FlashLevel::Full ? "FULL" : "REDUCED";
    case Row::Grid: return o.Grid == GridLevel::Full ? "FULL" : "CALM";
    case Row::Fullscreen: return onOff(has.IsFullscreen);
    case Row::Rumble: return onOff(o.Rumble);
    case Row::Colours: return o.Colours == EnemyColours::Normal ? "NORMAL" : "COLOUR-BLIND";
    case Row::Keys: return ">";
    case Row::Back:
    case Row::KeysBack:
    case Row::ResetKeys: return "";
    default:
        if (waiting && Selected(has) == r) return "PRESS A KEY";
        return KeyBindings::Name(o.Keys[static_cast<Action>(KeyIndex(r))]);
    }
}

std::string_view OptionsScreen::Hint(const Devices& has) const {
    if (waiting) return "PRESS THE NEW KEY   ESC CANCELS";
    switch (has.Scheme) {
    case Input::Scheme::Gamepad: return "D-PAD CHOOSE AND CHANGE   B BACK";
    case Input::Scheme::Touch: return "TAP A SETTING TO CHANGE IT";
    default: return "UP DOWN CHOOSE   LEFT RIGHT CHANGE   ESC BACK";
    }
}

OptionsScreen::Result OptionsScreen::Step(Row r, int direction, const Devices& has, Options& o) {
    // Kept to tell a real change from none: a volume already at 0 or 10 is clamped back, the
    // result is None and the caller has nothing to apply or save.
    const Options before = o;
    auto cycle = [&](auto& field, int count) {
        using E = std::remove_reference_t<decltype(field)>;
        // Relies on the enumerators counting up from 0 and on count being their number: from Full,
        // a step of -1 over three shake levels gives Wrap(-1, 3) = 2, which is Off.
        field = static_cast<E>(Wrap(static_cast<int>(field) + direction, count));
    };
    switch (r) {
    case Row::Music: o.MusicVolume = std::clamp(o.MusicVolume + direction, 0, Options::VolumeSteps); break;
    case Row::Effects: o.EffectsVolume = std::clamp(o.EffectsVolume + direction, 0, Options::VolumeSteps); break;
    case Row::Shake: cycle(o.Shake, 3); break;
    case Row::Flashing: cycle(o.Flashing, 2); break;
    case Row::Grid: cycle(o.Grid, 2); break;
    case Row::Fullscreen: o.Fullscreen = !has.IsFullscreen; return Result::Changed;
    case Row::Rumble: o.Rumble = !o.Rumble; break;
    case Row::Colours: cycle(o.Colours, 2); break;
    default: break;
    }
    return o == before ? Result::None : Result::Changed;
}

OptionsScreen::Result OptionsScreen::Activate(Row r, const Devices& has, Options& o) {
    switch (r) {
    case Row::Music:
    case Row::Effects: {
        // Enter alone must reach every level: past the top it starts again from silence.
        int& v = r == Row::Music ? o.MusicVolume : o.EffectsVolume;
        v = v >= Options::VolumeSteps ? 0 : v + 1;
        return Result::Changed;
    }
    case Row::Keys:
        keysPage = true;
        selected = 0;
        return Result::None;
    case Row::Back: return Result::Leave;
    case Row::KeysBack:
        // Must be cleared before Rows is called, as Rows lists the page keysPage names and the
        // index below belongs to the first page.
        keysPage = false;
        selected = Rows(has).Count - 2; // the keys row, just above Back
        return Result::None;
    case Row::ResetKeys:
        if (o.Keys.Keys == KeyBindings::Defaults) return Result::None;
        o.Keys = KeyBindings{};
        return Result::Changed;
    default:
        if (r >= Row::Key0 && r <= Row::Key9) {
            // Only marks the wait; the next Update hands the keyboard to TakeKey, with selected
            // still naming the row to bind.
            waiting = true;
            return Result::None;
        }
        return Step(r, 1, has, o);
    }
}

// Returns nothing while no usable key is pressed, which lets the wait go on; a returned result
// means it has ended.
std::optional<OptionsScreen::Result> OptionsScreen::TakeKey(const Platform::KeyboardState& keys, Options& o) {
    // Checked before the loop, so Escape cancels and cannot become a binding here.
    if (keys[Key::Escape].Pressed) {
        waiting = false;
        return Result::None;
    }
    // Of several keys pressed in one frame, the lowest-numbered bindable one is taken.
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        auto k = static_cast<Key>(i);
        if (!keys[k].Pressed || !KeyBindings::Bindable(k)) continue;
        waiting = false;
        auto a = static_cast<Action>(KeyIndex(Selected(Devices{}))); // the keys page shows every row
        Input::KeyBindings before = o.Keys;
        o.Keys.Bind(a, k);
        return o.Keys.Keys == before.Keys ? Result::None : Result::Changed;
    }
    return std::nullopt;
}

int OptionsScreen::NavigateVertical(const Platform::IInput& devices, const Options& o, float dt) {
    int step = 0;
    if (const auto* keys = devices.Keyboard()) {
        if (Pressed(*keys, Key::Up) || Pressed(*keys, o.Keys[Action::MoveUp])) step = -1;
        if (Pressed(*keys, Key::Down) || Pressed(*keys, o.Keys[Action::MoveDown])) step = 1;
    }
    int dir = 0;
    if (const auto* pad = devices.Gamepad()) dir = -PadAxis(*pad, true);
    // A new direction steps at once and starts the longer wait; a return to the centre only
    // resets. A direction held from time 0 steps at 0, then near 0.4, 0.52 and 0.64.
    if (dir != padHeld) {
        padHeld = dir;
        padRepeat = FirstRepeat;
        if (dir) step = dir;
    } else if (dir) {
        padRepeat -= dt;
        if (padRepeat <= 0) {
            padRepeat = NextRepeat;
            step = dir;
        }
    }
    return step;
}

int OptionsScreen::NavigateHorizontal(const Platform::IInput& devices, const Options& o) {
    int step = 0;
    if (const auto* keys = devices.Keyboard()) {
        if (Pressed(*keys, Key::Left) || Pressed(*keys, o.Keys[Action::MoveLeft])) step = -1;
        if (Pressed(*keys, Key::Right) || Pressed(*keys, o.Keys[Action::MoveRight])) step = 1;
    }
    int dir = 0;
    if (const auto* pad = devices.Gamepad()) dir = PadAxis(*pad, false);
    // One push is one step: padHeldX remembers the direction, so the pad must leave it before the
    // same direction counts again.
    if (dir != padHeldX && dir) step = dir;
    padHeldX = dir;
    return step;
}

OptionsScreen::Result OptionsScreen::Update(const Platform::IInput& devices, const Input::InputRouter& input,
                                            std::optional<Vector2> tap, Core::Rect safe, const Devices& has,
                                            Options& o, float dt) {
    RowList rows = Rows(has);
    selected = std::clamp(selected, 0, rows.Count - 1);
    const auto* keys = devices.Keyboard();
    const auto* pad = devices.Gamepad();

    // Nothing below this block runs during the wait, so the key being bound cannot also move the
    // choice or leave the screen.
    if (waiting) {
        if (keys)
            if (auto r = TakeKey(*keys, o)) return *r;
        if (tap || (pad && ((*pad)[PadButton::East].Pressed || (*pad)[PadButton::Select].Pressed))) waiting = false;
        return Result::None;
    }

    if (tap) {
        Layout L = Place(safe, has);
        for (int i = 0; i < rows.Count; ++i) {
            if (!L.RowBox(i).Contains(*tap)) continue;
            selected = i;
            Row r = rows.Items[static_cast<size_t>(i)];
            if (!Steps(r)) return Activate(r, has, o);
            // A tap on the value's left half (its "<") steps back; anywhere else steps on.
            std::array<char, 16> buf{};
            float w = FramedWidth(Value(r, has, o, buf), L.Text);
            float cx = 0.5f * (L.Left + L.Right);
            // The layouts put the value in different places. Side by side at scale 1, a value 16
            // wide ending at 46 steps back for x from 29 up to 38. Stacked, the value sits below
            // the row's middle, so the lower left quarter of the row steps back.
            bool back = L.Stacked ? tap->x < cx && tap->y < L.RowY[static_cast<size_t>(i)]
                                  : tap->x >= L.Right - w - L.Scale && tap->x < L.Right - 0.5f * w;
            return Step(r, back ? -1 : 1, has, o);
        }
        return Result::None;
    }

    if (input.Back) {
        if (!keysPage) return Result::Leave;
        return Activate(Row::KeysBack, has, o);
    }
    // Vertical movement comes first, so a sideways step or Enter in the same call acts on the
    // newly chosen row. Moving up from the first row wraps to the last.
    selected = Wrap(selected + NavigateVertical(devices, o, dt), rows.Count);
    Row r = rows.Items[static_cast<size_t>(selected)];
    if (int h = NavigateHorizontal(devices, o)) return Step(r, h, has, o);
    bool activate = (keys && (Pressed(*keys, Key::Enter) || Pressed(*keys, Key::KeypadEnter) ||
                              Pressed(*keys, Key::Space))) ||
                    (pad && ((*pad)[PadButton::South].Pressed || (*pad)[PadButton::Start].Pressed));
    return activate ? Activate(r, has, o) : Result::None;
}

void OptionsScreen::Draw(Render::LineBatch& hud, Core::Rect safe, const Devices& has, const Options& o,
                         float time) {
    // Marks where this screen's vertices begin, so the bounds taken at the end leave out what the
    // batch already held.
    const size_t first = hud.Vertices().size();
    RowList rows = Rows(has);
    Layout L = Place(safe, has);
    float cx = 0.5f * (L.Left + L.Right);
    auto text = [&](std::string_view s, float x, float y, float size, Core::Color c, float align) {
        VectorFont::Draw(hud, s, {x, y}, size, c, align, size * 0.085f);
    };
    text(keysPage ? "KEYS" : "OPTIONS", cx, L.TitleY, TitleSize * L.Scale, Palette::Orvex, 0.5f);
    int chosen = std::clamp(selected, 0, rows.Count - 1);
    bool showChoice = has.Scheme != Input::Scheme::Touch;
    for (int i = 0; i < rows.Count; ++i) {
        Row r = rows.Items[static_cast<size_t>(i)];
        bool on = i == chosen && showChoice;
        float mid = L.RowY[static_cast<size_t>(i)];
        // y is the lower edge of the text. Stacked with L.Text = 3, the label spans mid + 0.9 to
        // mid + 3.9 and its value mid - 3.9 to mid - 0.9.
        float y = L.Stacked ? mid + 0.3f * L.Text : mid - 0.5f * L.Text;
        Core::Color c = on ? Palette::Orvex : Palette::Hud;
        if (on) {
            Core::Rect box = L.RowBox(i);
            float pulse = 0.5f + 0.15f * std::sin(5 * time);
            hud.Rect(box.Min(), box.Max(), Palette::HudDim * pulse, 0.18f * L.Scale);
        }
        bool centred = r == Row::Back || r == Row::KeysBack || r == Row::ResetKeys;
        if (L.Stacked) centred = true;
        text(Label(r), centred ? cx : L.Left, y, L.Text, c, centred ? 0.5f : 0);
        std::array<char, 16> buf{};
        std::string_view v = Value(r, has, o, buf);
        if (v.empty()) continue;
        // Right-aligned to the row's edge, or when stacked centred under the label.
        float w = Steps(r) ? FramedWidth(v, L.Text) : VectorFont::Measure(v, L.Text);
        float right = L.Stacked ? cx + 0.5f * w : L.Right;
        float vy = L.Stacked ? mid - 1.3f * L.Text : y;
        if (Steps(r)) {
            float cell = L.Text / 6 * 5.6f;
            text("<", right - w, vy, L.Text, Palette::HudDim, 0);
            text(v, right - w + 2 * cell, vy, L.Text, c, 0);
            text(">", right, vy, L.Text, Palette::HudDim, 1);
        } else {
            text(v, right, vy, L.Text, c, 1);
        }
    }
    std::string_view hint = Hint(has);
    // Measuring at size 1 gives the width per unit of size, so the quotient is the largest hint
    // that fits between Left and Right.
    float hintSize = std::min(HintSize * L.Scale, (L.Right - L.Left) / VectorFont::Measure(hint, 1));
    text(hint, cx, L.HintY, hintSize, Palette::HudDim, 0.5f);

    auto v = hud.Vertices();
    if (v.size() <= first) return;
    Vector2 lo = v[first].pos.XY(), hi = lo;
    for (size_t i = first; i < v.size(); ++i) {
        lo = {std::min(lo.x, v[i].pos.x), std::min(lo.y, v[i].pos.y)};
        hi = {std::max(hi.x, v[i].pos.x), std::max(hi.y, v[i].pos.y)};
    }
    drawn = Core::Rect::MinMax(lo, hi);
}

} // namespace Orvex::App
