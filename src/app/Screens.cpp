// The title, HUD, touch controls, pause and game-over screens, drawn into the
// HUD batch in HUD units. Nothing here changes state.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "app/OptionsScreen.h"
#include "audio/AudioManager.h"
#include "core/MathX.h"
#include "game/Palette.h"
#include "game/Shapes.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "render/LineBatch.h"
#include "render/VectorFont.h"

namespace Orvex::App {

using Game::Palette;
using Input::Scheme;
using Render::VectorFont;

namespace {

// Screen texts: a line of a score row, a count, a flash message.
using ScreenText = TextBuffer<48>;

// The HUD's top row at full size, in HUD units: the width it needs (ships, score, best) and
// how far down from the safe top it reaches, bombs' glow included.
constexpr float TopRowWidth = 72, TopRowDepth = 11;

// The size at which `text` is at most `width` wide: `size` itself when it fits.
float Fit(std::string_view text, float size, float width) {
    // Text width is taken to grow in step with size, so one ratio gives the answer: a text 60 wide
    // at size 3 that must fit 40 comes back as 2. A zero or negative width returns the full size
    // rather than a zero or negative one, so such a caller gets text that overruns.
    float w = VectorFont::Measure(text, size);
    return w > width && width > 0 ? size * width / w : size;
}

// On for 0.85 s of every 1.2 s: a time of 1.0 is dark, 1.3 wraps to 0.1 and is lit again.
bool BlinkOn(double time) { return std::fmod(time, 1.2) < 0.85; }

// The default case returns what KeyboardHint wrote into `buf`, so the buffer must outlive the
// returned view.
std::string_view TitleHint(Scheme s, const Input::KeyBindings& keys, HintText& buf) {
    switch (s) {
        case Scheme::Gamepad: return "LEFT STICK MOVE   RIGHT STICK FIRE   TRIGGER BOMB";
        case Scheme::Touch: return "LEFT THUMB MOVE   RIGHT THUMB FIRE";
        default: return KeyboardHint(keys, buf);
    }
}

} // namespace

// The last argument follows the size, so shrunken text keeps its proportions. `align` says which
// part of the text sits at x: 0 its left end, 0.5 its middle, 1 its right end.
void GameApp::Text(std::string_view s, float x, float y, float size, Color c, float align) {
    VectorFont::Draw(*hudBatch, s, {x, y}, size, c, align, size * 0.085f);
}

// The limit is the width of the whole safe area whatever x is, so this suits text centred on the
// screen; text anchored at a side goes through Text instead.
void GameApp::FitText(std::string_view s, float x, float y, float size, Color c, float align) {
    Text(s, x, y, Fit(s, size, TextWidth()), c, align);
}

// Leaves 3 units free on each side of centred text. At zero Fit stops shrinking, so a safe area of
// 6 units or less gets full-size text.
float GameApp::TextWidth() const { return std::max(0.0f, SafeHud().width - 6); }

// A safe area 72 or wider gives 1, one of 36 gives 0.5. The lower bound keeps the scale above
// zero, which DrawHud needs because it divides by it.
float GameApp::HudScale() const { return std::clamp(SafeHud().width / TopRowWidth, 0.05f, 1.0f); }

// The multiplier in the middle sits lower, but far from the buttons at the sides.
float GameApp::HudBottom() const { return SafeHud().YMax() - TopRowDepth * HudScale(); }

// QuitBox mirrored about x = 0. Negating swaps the left and right edges, hence XMax goes into the
// minimum: a quit box from 2 to 28 gives a resume box from -28 to -2, with a gap of 4 between
// them.
Core::Rect GameApp::ResumeBox() const {
    const Core::Rect q = QuitBox();
    return Core::Rect::MinMax({-q.XMax(), q.YMin()}, {-q.XMin(), q.YMax()});
}

Core::Rect GameApp::QuitBox() const {
    // The outer edge stays TapSlack short of half the safe width. The bound of 8 keeps the box at
    // least 6 units wide however narrow the screen is.
    const float outer = std::clamp(SafeHud().width * 0.5f - TapSlack, 8.0f, 28.0f);
    return Core::Rect::MinMax({2, -24}, {outer, -10});
}

std::string_view GameApp::StartPrompt() const {
    switch (input->Scheme) {
        case Scheme::Gamepad: return "PRESS START";
        case Scheme::Touch: return "TAP TO PLAY";
        default: return "PRESS ENTER OR CLICK TO PLAY";
    }
}

void GameApp::DrawTitle() {
    Core::Rect s = SafeHud();
    // The line under the title is 1.1 times as wide as the text, so the text gets that much less
    // room: with 66 units available it may take 60, and the line then fills 66.
    float t = Fit("ORVEX", 16, TextWidth() / 1.1f);
    Text("ORVEX", 0, 14, t, Palette::Orvex * (0.85f + 0.15f * std::sin(2.4f * time)), 0.5f);
    float w = VectorFont::Measure("ORVEX", t);
    hudBatch->Line({-0.55f * w, 11}, {0.55f * w, 11}, Palette::Orvex * 0.6f, 0.25f, true);
    FitText("VANTREL", 0, 6, 3.2f, Palette::Grunt, 0.5f);
    if (BlinkOn(time)) FitText(StartPrompt(), 0, -4, 3.2f, Palette::Hud, 0.5f);

    if (!scores.empty()) FitText("HIGH SCORES", 0, -12, 2.4f, Palette::HudDim, 0.5f);
    // Five rows at a time; the window follows the chosen entry.
    const int count = static_cast<int>(scores.size());
    const int rows = std::min(count, 5);
    // Keeps the pick at the bottom of the window once it passes the fifth row: with 10 scores,
    // pick 6 shows entries 2 to 6. A pick of -1 clamps to 0. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow.
    const int first = std::clamp(titlePick - 4, 0, std::max(0, count - 5));
    for (int r = 0; r < rows; ++r) {
        const int i = first + r;
        const bool picked = i == titlePick;
        // The list of replay names may be shorter than the scores, so the index is checked before
        // it is used; an empty name counts as no replay.
        const bool hasReplay = i < static_cast<int>(replayNames.size()) && !replayNames[static_cast<size_t>(i)].empty();
        ScreenText row;
        row.Add(picked ? "> " : "").Add(i + 1).Add(".  ").Add(HighScores::Format(scores[static_cast<size_t>(i)]));
        if (picked) row.Add(" <");
        // The first match wins: the pick, then the top score, then rows with a replay, and the
        // rest are dim.
        Color c = picked ? Palette::Orvex : i == 0 ? Palette::Orvex * 0.85f : hasReplay ? Palette::Hud : Palette::HudDim;
        FitText(row.View(), 0, TitleRowY(r), 2.4f, c, 0.5f);
    }
    // A negative pick means no row is chosen. The hint takes the place just after the last drawn
    // row, so it moves up when there are fewer than five.
    if (titlePick >= 0) {
        std::string_view pickHint = input->Scheme == Scheme::Gamepad ? "A WATCH REPLAY   B BACK"
                                                                     : "ENTER WATCH REPLAY   ESC BACK";
        FitText(pickHint, 0, TitleRowY(rows) - 0.6f, 1.8f, Palette::HudDim, 0.5f);
    }

    // Must stay alive until FitText has drawn, since the hint may be a view into it.
    HintText hintText;
    FitText(TitleHint(input->Scheme, input->Keys, hintText), 0, s.YMin() + 6, 2.0f, Palette::HudDim, 0.5f);
    DrawOptionsButton();
    // The build line and MUTED share the bottom row: the build line gets what MUTED leaves.
    float muted = VectorFont::Measure("MUTED", 1.6f) + 4;
    // MUTED's room is set aside even while sound is on, so the build line keeps its size when
    // muting is switched.
    if (!buildInfo.empty())
        Text(buildInfo, s.XMax() - 2, s.YMin() + 2, Fit(buildInfo, 1.4f, s.width - 4 - muted), Palette::HudDim * 0.7f,
             1);
    if (audioMgr->Muted()) Text("MUTED", s.XMin() + 2, s.YMin() + 2, 1.6f, Palette::HudDim, 0);
    // Quitting to the title saves too, so its warning must show here as well, and a replay
    // that cannot be watched says why here.
    if (messageTime > 0 && message) FitText(*message, 0, s.YMin() + 11, 3, Palette::Orvex, 0.5f);
}

// `row` is the place within the visible window, not the rank: row 0 is at -16.5, row 2 at -23.7.
float GameApp::TitleRowY(int row) const { return -16.5f - 3.6f * static_cast<float>(row); }

void GameApp::DrawReplay() {
    Core::Rect s = SafeHud();
    // Blinks during playback and stays lit once the replay has ended.
    if (BlinkOn(time) || watchEnded) Text("REPLAY", s.XMin() + 3, s.YMin() + 9, 3.4f, Palette::Orvex, 0);
    ScreenText what;
    // Ranks count from 0, and a negative one leaves the rank out.
    if (watchRank >= 0) what.Add("RANK ").Add(watchRank + 1).Add("   ");
    what.Add(HighScores::Format(watching.Header.Score));
    Text(what.View(), s.XMin() + 3, s.YMin() + 4.5f, 2.2f, Palette::Hud, 0);
    if (watchEnded) {
        FitText("END OF REPLAY", 0, 4, 5, Palette::Hud, 0.5f);
        return;
    }
    std::string_view hint;
    switch (input->Scheme) {
        case Scheme::Gamepad: hint = "HOLD A 4X   B BACK"; break;
        case Scheme::Touch:
            // The button TouchBackHit answers for.
            hudBatch->Rect({s.XMax() - 20, s.YMin() + 2}, {s.XMax() - 2, s.YMin() + 9}, Palette::HudDim, 0.25f);
            Text("BACK", s.XMax() - 11, s.YMin() + 4.3f, 2.4f, Palette::Hud, 0.5f);
            hint = "HOLD 4X";
            // Right-aligned 3 units left of the button. The return that follows keeps the shared
            // Text call below from drawing the hint again across the button.
            Text(hint, s.XMax() - 23, s.YMin() + 4.5f, 1.8f, Palette::HudDim, 1);
            return;
        default: hint = "HOLD SPACE 4X   ESC BACK"; break;
    }
    Text(hint, s.XMax() - 3, s.YMin() + 4.5f, 1.8f, Palette::HudDim, 1);
}

void GameApp::DrawHud() {
    // A narrow screen scales the top row down as a whole (HudScale), so it keeps its shape.
    Core::Rect s = SafeHud();
    float k = HudScale();
    // Centre of the first icon, not its left edge: a margin of 3 plus room for the icon's own
    // radius.
    float l = s.XMin() + (3 + 1.6f) * k;
    float tp = s.YMax() - 3 * k;
    float r = s.XMax() - 3 * k;

    const std::string score = HighScores::Format(world->Score); // short: no allocation
    float scoreSize = 4.2f * k;
    // Icons stop short of the score in the middle rather than run under it.
    float iconsEnd = -0.5f * VectorFont::Measure(score, scoreSize) - 2 * k;
    // The floor counts whole steps of 3.6 after the first icon, and the + 1 adds that first one.
    // At k = 1 with l = -31.4 and a score 20 wide, iconsEnd is -12, so 18.05 / 3.6 gives 5 steps
    // and 6 icons, the last ending at -12.05. One icon stays even when there is no room.
    int fit = std::max(1, static_cast<int>(std::floor((iconsEnd - l - 1.35f * k) / (3.6f * k))) + 1);
    int lives = std::min({world->Lives, 9, fit});
    for (int i = 0; i < lives; ++i)
        hudBatch->Shape(Game::Shapes::Ship, {l + 3.6f * k * static_cast<float>(i), tp - 1.6f * k}, Core::MathX::Pi / 2,
                        1.35f * k, Palette::Ship, 0.22f * k, true);
    // The ships' limit holds here too: bombs use the same spacing and a smaller radius.
    int bombs = std::min({world->Bombs, 9, fit});
    for (int i = 0; i < bombs; ++i) {
        Vector2 c{l + 3.6f * k * static_cast<float>(i), tp - 5.6f * k};
        hudBatch->Circle(c, 1.2f * k, Palette::Weaver, 0.2f * k, 14, 0);
        hudBatch->Circle(c, 0.45f * k, Palette::Weaver * 0.8f, 0.18f * k, 8, 0);
    }

    Text(score, 0, tp - 4.2f * k, scoreSize, Palette::Hud, 0.5f);
    if (world->Multiplier > 1) {
        ScreenText m;
        m.Add("x").Add(world->Multiplier);
        Text(m.View(), 0, tp - 9 * k, 3 * k, Palette::Orvex, 0.5f);
    }
    Text("HIGH", r, tp - 2.6f * k, 2.2f * k, Palette::HudDim, 1);
    // Relies on the scores being sorted best first. Once the running score passes the stored best,
    // it is shown in its place.
    int64_t best = scores.empty() ? world->Score : std::max(scores.front(), world->Score);
    Text(HighScores::Format(best), r, tp - 6.2f * k, 2.8f * k, Palette::Hud, 1);

    if (messageTime > 0 && message) {
        // Full strength until the last second, then fading to nothing, with a flicker between 0.2
        // and 1 on top.
        float fade = std::clamp(messageTime, 0.0f, 1.0f) * (0.6f + 0.4f * std::sin(14 * time));
        FitText(*message, 0, 12, 4, Palette::Orvex * fade, 0.5f);
    }
    // Shows only in the gap between losing a ship and the next one appearing, while lives remain.
    if (state == State::Playing && !world->PlayerAlive && !world->GameOver && world->Lives >= 1) {
        ScreenText left;
        left.Add(world->Lives).Add(world->Lives == 1 ? " LIFE LEFT" : " LIVES LEFT");
        FitText(left.View(), 0, -16, 3, Palette::HudDim, 0.5f);
    }
}

void GameApp::DrawTouchUi() {
    if (!input->TouchUiVisible()) return;
    const Color base{0.1375f, 0.22f, 0.385f, 0.55f};
    const Color knob{0.385f, 0.56f, 0.7f, 0.7f};
    const Color rest{0.061875f, 0.099f, 0.17325f, 0.2475f};
    // The router works in screen pixels: PxToHud converts lengths and ScreenToHud converts points,
    // so every position is worked out in pixels first.
    float px = input->StickRadius();
    float r = PxToHud(px);
    DrawStick(false, r, base, knob);
    DrawStick(true, r, base, knob);
    Core::Rect safe = system.SafeArea();
    // A resting stick shows as a faint ring 1.7 radii in from the safe corner, 136 pixels for a
    // radius of 80. A held one is drawn by DrawStick where the thumb went down, so each stick
    // shows one or the other.
    if (!input->MoveStick.Active)
        hudBatch->Circle(ScreenToHud({safe.XMin() + 1.7f * px, safe.YMin() + 1.7f * px}), r, rest, 0.2f, 28, 0);
    if (!input->AimStick.Active)
        hudBatch->Circle(ScreenToHud({safe.XMax() - 1.7f * px, safe.YMin() + 1.7f * px}), r, rest, 0.2f, 28, 0);

    Vector2 c = ScreenToHud(input->BombButtonCenter());
    float b = PxToHud(input->BombButtonRadius());
    // The colour tells whether a bomb is left, the brightness whether the button is held.
    Color k = (world->Bombs > 0 ? Palette::Weaver : Palette::HudDim) * (input->BombHeld ? 1.0f : 0.6f);
    hudBatch->Circle(c, b, k, 0.3f, 24, 0);
    hudBatch->Circle(c, 0.4f * b, k, 0.25f, 12, 0);
    ScreenText count;
    count.Add(world->Bombs);
    Text(count.View(), c.x, c.y - b - 3.2f, 2.2f, k, 0.5f);

    Vector2 p = ScreenToHud(input->PauseButtonCenter());
    float q = PxToHud(input->PauseButtonRadius());
    hudBatch->Circle(p, q, Palette::HudDim * 0.6f, 0.25f, 24, 0);
    for (float side : {-0.22f, 0.22f})
        hudBatch->Line({p.x + side * q, p.y - 0.4f * q}, {p.x + side * q, p.y + 0.4f * q}, Palette::HudDim, 0.3f,
                       true);
}

void GameApp::DrawStick(bool aimStick, float r, Color baseC, Color knobC) {
    const Input::InputRouter::Stick& s = aimStick ? input->AimStick : input->MoveStick;
    if (!s.Active) return;
    Vector2 o = ScreenToHud(s.Origin);
    hudBatch->Circle(o, r, baseC, 0.25f, 32, 0);
    // A Value of length 1 puts the knob's centre on the ring. The aim stick uses its own colour
    // and ignores `knobC`.
    hudBatch->Circle(o + s.Value * r, 0.38f * r, aimStick ? Palette::Bullet * 0.7f : knobC, 0.3f, 20, 0);
}

void GameApp::DrawPaused() {
    FitText("PAUSED", 0, 4, 7, Palette::Hud, 0.5f);
    DrawOptionsButton();
    switch (input->Scheme) {
        case Scheme::Gamepad: FitText("START RESUME     B QUIT", 0, -8, 2.6f, Palette::HudDim, 0.5f); break;
        case Scheme::KeyboardMouse: FitText("ESC RESUME     Q QUIT", 0, -8, 2.6f, Palette::HudDim, 0.5f); break;
        case Scheme::Touch: {
            const Core::Rect resume = ResumeBox(), quit = QuitBox();
            // Both labels at the size the longer one fits its box at, centred in their boxes.
            const float size = Fit("RESUME", 3, resume.width - 4);
            // Text is placed by its baseline, so half the size below the centre looks centred: the
            // box centre is -17, and size 3 gives -18.5.
            const float y = resume.Center().y - size / 2;
            hudBatch->Rect(resume.Min(), resume.Max(), Palette::Weaver * 0.7f, 0.25f);
            Text("RESUME", resume.Center().x, y, size, Palette::Weaver, 0.5f);
            hudBatch->Rect(quit.Min(), quit.Max(), Palette::BlackHole * 0.7f, 0.25f);
            Text("QUIT", quit.Center().x, y, size, Palette::BlackHole, 0.5f);
            break;
        }
    }
}

void GameApp::DrawGameOver() {
    // Fades in over the first half second: 0.25 s gives 0.5.
    float f = std::clamp(2 * stateTime, 0.0f, 1.0f);
    FitText("GAME OVER", 0, 8, 8, Palette::BlackHole * f, 0.5f);
    FitText(HighScores::Format(world->Score), 0, -2, 5, Palette::Hud * f, 0.5f);
    // Rank 0 is the best place and gets its own line; a negative rank shows neither text.
    if (lastRank == 0) {
        FitText("NEW HIGH SCORE", 0, -10, 3.2f, Palette::Orvex * (0.7f + 0.3f * std::sin(8 * time)), 0.5f);
    } else if (lastRank >= 1) {
        ScreenText rank;
        rank.Add("RANK ").Add(lastRank + 1);
        FitText(rank.View(), 0, -10, 3, Palette::Orvex, 0.5f);
    }
    // Held back for 1.5 s after the state begins, so the result is seen before the prompt.
    if (stateTime > 1.5f && BlinkOn(time)) {
        std::string_view prompt = input->Scheme == Scheme::Touch ? "TAP TO CONTINUE" : "PRESS ANY BUTTON";
        FitText(prompt, 0, -18, 2.6f, overWatchPicked ? Palette::HudDim * 0.6f : Palette::HudDim, 0.5f);
    }
    // A replay is offered only if frames were recorded and the recorder did not overflow, since an
    // overflowed recording does not hold the whole game.
    if (!recorder.Frames().empty() && !recorder.Overflowed()) {
        std::string_view watch = input->Scheme == Scheme::Touch ? "WATCH REPLAY"
                                 : overWatchPicked                ? "> WATCH REPLAY <"
                                                                  : "DOWN: WATCH REPLAY";
        if (input->Scheme == Scheme::Touch) hudBatch->Rect({-20, -31}, {20, -23}, Palette::Weaver * 0.7f * f, 0.25f);
        FitText(watch, 0, -28, 2.6f, (overWatchPicked ? Palette::Orvex : Palette::Weaver) * f, 0.5f);
    }
}

} // namespace Orvex::App
