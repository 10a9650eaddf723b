// The options: loading and applying them, the way to the options screen from the title
// and the pause, and the screen's frame.

#include "app/GameApp.h"
#include "app/OptionsScreen.h"
#include "audio/AudioManager.h"
#include "game/Palette.h"
#include "input/InputRouter.h"
#include "render/DrawStyle.h"
#include "render/LineBatch.h"
#include "render/VectorFont.h"

namespace Orvex::App {

using Game::Palette;
using Platform::Key;
using Platform::PadButton;
using Render::VectorFont;

namespace {

constexpr float ButtonText = 2.6f;

// Reduced flashing: the bomb's flash and wave at about a third, the sparks at half.
constexpr float ReducedFlash = 0.35f;
constexpr float ReducedSparks = 0.5f;

std::string_view ButtonLabel(Input::Scheme s, bool paused) {
    switch (s) {
    case Input::Scheme::Gamepad: return paused ? "X  OPTIONS" : "SELECT  OPTIONS";
    case Input::Scheme::KeyboardMouse: return "O  OPTIONS";
    default: return "OPTIONS";
    }
}

} // namespace

void GameApp::LoadOptions() {
    optionsScreen = std::make_unique<OptionsScreen>();
    options = Options::Load(platform.Store(), system.PrefersReducedMotion());
    // Fullscreen follows the window from now on: the screen shows what the window is, not the wish.
    if (options.Fullscreen && system.CanFullscreen()) system.SetFullscreen(true);
    ApplyOptions();
}

void GameApp::SetOptions(const Options& o) {
    bool wasFull = options.Fullscreen;
    options = o;
    if (options.Fullscreen != wasFull && system.CanFullscreen()) system.SetFullscreen(options.Fullscreen);
    ApplyOptions();
}

void GameApp::ApplyOptions() {
    audioMgr->SetMusicLevel(options.MusicLevel());
    audioMgr->SetEffectsLevel(options.EffectsLevel());
    input->Keys = options.Keys;
    RumbleEnabled = options.Rumble;
}

Render::DrawStyle GameApp::Style() const {
    Render::DrawStyle s;
    s.GridMotion = options.GridMotion();
    if (options.Flashing == FlashLevel::Reduced) {
        s.Flash = ReducedFlash;
        s.Sparks = ReducedSparks;
    }
    if (options.Colours == EnemyColours::ColourBlind) s.Enemies = &Palette::ColourBlindEnemies;
    return s;
}

Core::Rect GameApp::OptionsButton() const {
    Core::Rect s = SafeHud();
    float w = VectorFont::Measure(ButtonLabel(input->Scheme, state == State::Paused), ButtonText) + 4;
    if (state == State::Paused) return Core::Rect(-0.5f * w, -38, w, 7);
    return Core::Rect(s.XMax() - 3 - w, s.YMax() - 10, w, 7);
}

bool GameApp::OptionsAsked() const {
    const auto* keys = platform.Input().Keyboard();
    const auto* pad = platform.Input().Gamepad();
    if (keys && (*keys)[Key::O].Pressed) return true;
    // Select is free on the title and X in the pause; elsewhere they start or quit.
    PadButton b = state == State::Paused ? PadButton::West : PadButton::Select;
    if (pad && (*pad)[b].Pressed) return true;
    return input->TapPosition && OptionsButton().Contains(ScreenToHud(*input->TapPosition));
}

void GameApp::OpenOptions() {
    optionsFrom = state;
    optionsChanged = false;
    optionsScreen->Open();
    SetState(State::Options);
}

OptionsDevices GameApp::OptionsHas() const {
    OptionsDevices has;
    has.Keyboard = platform.Input().Keyboard() && !mobile;
    has.Rumble = PadCanRumble();
    has.Fullscreen = system.CanFullscreen();
    has.IsFullscreen = has.Fullscreen && system.Fullscreen();
    has.Scheme = input->Scheme;
    return has;
}

void GameApp::UpdateOptions(float dt) {
    const OptionsDevices has = OptionsHas();
    std::optional<Vector2> tap;
    if (input->TapPosition) tap = ScreenToHud(*input->TapPosition);

    // Fullscreen is the window's (F11 may have changed it): the screen switches from what it is.
    options.Fullscreen = has.IsFullscreen;
    Options o = options;
    OptionsScreen::Result r = optionsScreen->Update(platform.Input(), *input, tap, SafeHud(), has, o, dt);
    if (r == OptionsScreen::Result::Changed) {
        bool louder = o.EffectsVolume != options.EffectsVolume;
        SetOptions(o);
        optionsChanged = true;
        if (louder) audioMgr->Play(Game::Sfx::Fire); // so the new level is heard
    } else if (r == OptionsScreen::Result::Leave) {
        // A failed write has been reported by the store; the options still hold for this run.
        if (optionsChanged) options.Save(platform.Store());
        SetState(optionsFrom);
    }
}

bool GameApp::PadCanRumble() const { return platform.Input().CanRumble(); }

void GameApp::DrawOptionsButton() {
    Core::Rect b = OptionsButton();
    Color c = Palette::HudDim;
    hudBatch->Rect(b.Min(), b.Max(), c * 0.8f, 0.2f);
    Text(ButtonLabel(input->Scheme, state == State::Paused), b.Center().x, b.y + 0.5f * (b.height - ButtonText),
         ButtonText, Palette::Hud * 0.85f, 0.5f);
}

void GameApp::DrawOptions() {
    optionsScreen->Draw(*hudBatch, SafeHud(), OptionsHas(), options, time);
    if (audioMgr->Muted()) {
        Core::Rect s = SafeHud();
        Text("MUTED", s.XMin() + 2, s.YMin() + 2, 1.6f, Palette::HudDim, 0);
    }
}

} // namespace Orvex::App
