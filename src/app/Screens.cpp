// The title, HUD, touch controls, pause and game-over screens, drawn into the
// HUD batch in HUD units. Nothing here changes state.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "app/GameApp.h"
#include "app/HighScores.h"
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

// Small texts are built in a stack buffer: the frame allocates nothing.
struct TextBuffer {
    std::array<char, 48> data{};
    size_t size = 0;

    TextBuffer& Add(std::string_view s) {
        size_t n = std::min(s.size(), data.size() - size);
        std::copy_n(s.data(), n, data.data() + size);
        size += n;
        return *this;
    }
    TextBuffer& Add(int64_t v) {
        auto [end, ec] = std::to_chars(data.data() + size, data.data() + data.size(), v);
        if (ec == std::errc()) size = static_cast<size_t>(end - data.data());
        return *this;
    }
    std::string_view View() const { return {data.data(), size}; }
};

bool BlinkOn(double time) { return std::fmod(time, 1.2) < 0.85; }

std::string_view TitleHint(Scheme s) {
    switch (s) {
        case Scheme::Gamepad: return "LEFT STICK MOVE   RIGHT STICK FIRE   TRIGGER BOMB";
        case Scheme::Touch: return "LEFT THUMB MOVE   RIGHT THUMB FIRE";
        default: return "WASD MOVE   MOUSE OR ARROWS FIRE   SPACE BOMB   M MUTE";
    }
}

} // namespace

void GameApp::Text(std::string_view s, float x, float y, float size, Color c, float align) {
    VectorFont::Draw(*hudBatch, s, {x, y}, size, c, align, size * 0.085f);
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
    float wh = HudHalfWidth();
    float t = std::min(16.0f, 2 * wh / 6 / 1.3f);
    Text("ORVEX", 0, 14, t, Palette::Orvex * (0.85f + 0.15f * std::sin(2.4f * time)), 0.5f);
    float w = VectorFont::Measure("ORVEX", t);
    hudBatch->Line({-0.55f * w, 11}, {0.55f * w, 11}, Palette::Orvex * 0.6f, 0.25f, true);
    Text("VANTREL", 0, 6, 3.2f, Palette::Grunt, 0.5f);
    if (BlinkOn(time)) Text(StartPrompt(), 0, -4, 3.2f, Palette::Hud, 0.5f);

    if (!scores.empty()) Text("HIGH SCORES", 0, -12, 2.4f, Palette::HudDim, 0.5f);
    int rows = std::min(static_cast<int>(scores.size()), 5);
    for (int i = 0; i < rows; ++i) {
        TextBuffer row;
        row.Add(i + 1).Add(".  ").Add(HighScores::Format(scores[static_cast<size_t>(i)]));
        Text(row.View(), 0, -16.5f - 3.6f * static_cast<float>(i), 2.4f, i == 0 ? Palette::Orvex : Palette::Hud,
             0.5f);
    }

    std::string_view hint = TitleHint(input->Scheme);
    float n = static_cast<float>(VectorFont::Cells(hint));
    Text(hint, 0, s.YMin() + 6, std::min(2.0f, 1.8f * wh / (n * 5.6f / 6)), Palette::HudDim, 0.5f);
    if (!buildInfo.empty()) Text(buildInfo, s.XMax() - 2, s.YMin() + 2, 1.4f, Palette::HudDim * 0.7f, 1);
    if (audioMgr->Muted()) Text("MUTED", s.XMin() + 2, s.YMin() + 2, 1.6f, Palette::HudDim, 0);
}

void GameApp::DrawHud() {
    Core::Rect s = SafeHud();
    float l = s.XMin() + 3 + 1.6f;
    float tp = s.YMax() - 3;
    float r = s.XMax() - 3;

    int lives = std::min(world->Lives, 9);
    for (int i = 0; i < lives; ++i)
        hudBatch->Shape(Game::Shapes::Ship, {l + 3.6f * static_cast<float>(i), tp - 1.6f}, Core::MathX::Pi / 2,
                        1.35f, Palette::Ship, 0.22f, true);
    int bombs = std::min(world->Bombs, 9);
    for (int i = 0; i < bombs; ++i) {
        Vector2 c{l + 3.6f * static_cast<float>(i), tp - 5.6f};
        hudBatch->Circle(c, 1.2f, Palette::Weaver, 0.2f, 14, 0);
        hudBatch->Circle(c, 0.45f, Palette::Weaver * 0.8f, 0.18f, 8, 0);
    }

    Text(HighScores::Format(world->Score), 0, tp - 4.2f, 4.2f, Palette::Hud, 0.5f);
    if (world->Multiplier > 1) {
        TextBuffer m;
        m.Add("x").Add(world->Multiplier);
        Text(m.View(), 0, tp - 9, 3, Palette::Orvex, 0.5f);
    }
    Text("HIGH", r, tp - 2.6f, 2.2f, Palette::HudDim, 1);
    int64_t best = scores.empty() ? world->Score : std::max(scores.front(), world->Score);
    Text(HighScores::Format(best), r, tp - 6.2f, 2.8f, Palette::Hud, 1);

    if (messageTime > 0 && message) {
        float k = std::clamp(messageTime, 0.0f, 1.0f) * (0.6f + 0.4f * std::sin(14 * time));
        Text(*message, 0, 12, 4, Palette::Orvex * k, 0.5f);
    }
    if (state == State::Playing && !world->PlayerAlive && !world->GameOver && world->Lives >= 1) {
        TextBuffer left;
        left.Add(world->Lives).Add(world->Lives == 1 ? " LIFE LEFT" : " LIVES LEFT");
        Text(left.View(), 0, -16, 3, Palette::HudDim, 0.5f);
    }
}

void GameApp::DrawTouchUi() {
    if (!input->TouchUiVisible()) return;
    const Color base{0.1375f, 0.22f, 0.385f, 0.55f};
    const Color knob{0.385f, 0.56f, 0.7f, 0.7f};
    const Color rest{0.061875f, 0.099f, 0.17325f, 0.2475f};
    float px = input->StickRadius();
    float r = PxToHud(px);
    DrawStick(false, r, base, knob);
    DrawStick(true, r, base, knob);
    if (!input->MoveStick.Active) hudBatch->Circle(ScreenToHud({1.7f * px, 1.7f * px}), r, rest, 0.2f, 28, 0);
    if (!input->AimStick.Active) {
        float w = static_cast<float>(system.ScreenWidth());
        hudBatch->Circle(ScreenToHud({w - 1.7f * px, 1.7f * px}), r, rest, 0.2f, 28, 0);
    }

    Vector2 c = ScreenToHud(input->BombButtonCenter());
    float b = PxToHud(input->BombButtonRadius());
    Color k = (world->Bombs > 0 ? Palette::Weaver : Palette::HudDim) * (input->BombHeld ? 1.0f : 0.6f);
    hudBatch->Circle(c, b, k, 0.3f, 24, 0);
    hudBatch->Circle(c, 0.4f * b, k, 0.25f, 12, 0);
    TextBuffer count;
    count.Add(world->Bombs);
    Text(count.View(), c.x, c.y - b - 3.2f, 2.2f, k, 0.5f);

    Vector2 p = ScreenToHud(input->PauseButtonCenter());
    float q = PxToHud(input->PauseButtonRadius());
    for (float side : {-0.35f, 0.35f})
        hudBatch->Line({p.x + side * q, p.y - 0.5f * q}, {p.x + side * q, p.y + 0.5f * q}, Palette::HudDim, 0.3f,
                       true);
}

void GameApp::DrawStick(bool aimStick, float r, Color baseC, Color knobC) {
    const Input::InputRouter::Stick& s = aimStick ? input->AimStick : input->MoveStick;
    if (!s.Active) return;
    Vector2 o = ScreenToHud(s.Origin);
    hudBatch->Circle(o, r, baseC, 0.25f, 32, 0);
    hudBatch->Circle(o + s.Value * r, 0.38f * r, aimStick ? Palette::Bullet * 0.7f : knobC, 0.3f, 20, 0);
}

void GameApp::DrawPaused() {
    Text("PAUSED", 0, 4, 7, Palette::Hud, 0.5f);
    switch (input->Scheme) {
        case Scheme::Gamepad: Text("START RESUME     B QUIT", 0, -8, 2.6f, Palette::HudDim, 0.5f); break;
        case Scheme::KeyboardMouse: Text("ESC RESUME     Q QUIT", 0, -8, 2.6f, Palette::HudDim, 0.5f); break;
        case Scheme::Touch:
            hudBatch->Rect({-28, -24}, {-2, -10}, Palette::Weaver * 0.7f, 0.25f);
            Text("RESUME", -15, -18.5f, 3, Palette::Weaver, 0.5f);
            hudBatch->Rect({2, -24}, {28, -10}, Palette::BlackHole * 0.7f, 0.25f);
            Text("QUIT", 15, -18.5f, 3, Palette::BlackHole, 0.5f);
            break;
    }
}

void GameApp::DrawGameOver() {
    float f = std::clamp(2 * stateTime, 0.0f, 1.0f);
    Text("GAME OVER", 0, 8, 8, Palette::BlackHole * f, 0.5f);
    Text(HighScores::Format(world->Score), 0, -2, 5, Palette::Hud * f, 0.5f);
    if (lastRank == 0) {
        Text("NEW HIGH SCORE", 0, -10, 3.2f, Palette::Orvex * (0.7f + 0.3f * std::sin(8 * time)), 0.5f);
    } else if (lastRank >= 1) {
        TextBuffer rank;
        rank.Add("RANK ").Add(lastRank + 1);
        Text(rank.View(), 0, -10, 3, Palette::Orvex, 0.5f);
    }
    if (stateTime > 1.5f && BlinkOn(time)) {
        std::string_view prompt = input->Scheme == Scheme::Touch ? "TAP TO CONTINUE" : "PRESS ANY BUTTON";
        Text(prompt, 0, -18, 2.6f, Palette::HudDim, 0.5f);
    }
}

} // namespace Orvex::App
