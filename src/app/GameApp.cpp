/*
 * Runs the application: it builds the long-lived objects, then turns each frame's time and input
 * into a step of the current state and a picture. Frame clamps the time step, places the camera,
 * reads input, lets RunState act on the state, and renders. State changes go through SetState,
 * which restarts stateTime, the clock that the screens use to ignore early presses. Live games and
 * replays start through the same Replay::StartGame call and step the same world, so a recording
 * holds just the start values and the steps. When a game ends, its recording is finished and its
 * score saved before the world is restarted.
 */
#include "app/GameApp.h"

#include <algorithm>
#include <cmath>

#include "app/HighScores.h"
#include "app/OptionsScreen.h"
#include "audio/AudioManager.h"
#include "core/MathX.h"
#include "game/EnemyKind.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "input/InputRouter.h"
#include "render/DrawStyle.h"
#include "render/LineBatch.h"
#include "render/WorldRenderer.h"
#include "replay/GameSetup.h"
#include "replay/Shelf.h"

namespace Orvex::App {

using Game::Sfx;
using Platform::Key;
using Platform::PadButton;

namespace {

constexpr float MaxFrameTime = Replay::MaxDt; // a replay refuses longer steps

std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

// The input router has to exist before Start, which sets its scheme on mobile.
GameApp::GameApp(Platform::IPlatform& platform_) : platform(platform_), system(platform_.System()) {
    input = std::make_unique<Input::InputRouter>(platform.Input(), system);
    Start();
}

GameApp::~GameApp() {
    if (worldBatch) worldBatch->Dispose();
    if (hudBatch) hudBatch->Dispose();
    platform.Graphics().RemoveCamera(worldCam);
    platform.Graphics().RemoveCamera(hudCam);
}

// The order matters. The world takes raw pointers to the grid and the particles, so both are built
// first; they are also declared before it in the class, so they are destroyed after it. EnterTitle
// comes last because it uses the world, the input router and the audio manager.
void GameApp::Start() {
    system.SetTargetFrameRate(0);
    system.SetVsync(true);
    system.SetKeepAwake(true);

    mobile = system.IsMobile();
    if (mobile) input->Scheme = Input::Scheme::Touch;
    if (system.IsAndroid()) system.SetTargetFrameRate(60);

    Platform::IGraphics& gfx = platform.Graphics();
    material = gfx.CreateMaterial("OrvexLine");

    worldCam = Platform::Camera{};
    worldCam.ClearColor = true;
    worldCam.Background = {0, 0, 0, 1};
    worldCam.Depth = 0;
    hudCam = Platform::Camera{};
    hudCam.OrthoHalfHeight = 50;
    hudCam.ClearColor = false;
    hudCam.ClearDepth = true;
    hudCam.Depth = 1;
    hudCam.Position = {0, 0, -10};
    gfx.AddCamera(worldCam);
    gfx.AddCamera(hudCam);

    worldBatch = std::make_unique<Render::LineBatch>(
        gfx, material, mobile ? MobileWorldLines : Render::WorldRenderer::BatchLines);
    hudBatch = std::make_unique<Render::LineBatch>(gfx, material, HudLines);

    uint32_t t = system.Ticks();
    // Setting the low bit keeps the seed from being zero even when Ticks gives 0.
    particleRng = std::make_unique<Core::Rng>(t | 1u);
    grid = std::make_unique<Game::SpringGrid>(Game::World::Arena.Min(), Game::World::Arena.Max(), 1.5f);
    particles = std::make_unique<Game::Particles>(mobile ? 2500 : 5000, *particleRng);
    uint32_t t2 = system.Ticks();
    // The product wraps modulo 2^32. As the multiplier is odd, different tick values still give
    // different seeds.
    world = std::make_unique<Game::World>(t2 * 2654435761u, grid.get(), particles.get());

    // The sound bank renders off the way to the first frame; effects asked for before it is done are not heard.
    audioMgr = std::make_unique<Audio::AudioManager>(platform.Audio(), system, Audio::AudioManager::BankBuild::Background);
    world->OnSound = [this](Sfx s, Vector2 at) { OnSound(s, at); };

    scores = HighScores::Load(platform.Store());
    LoadOptions();
    // Needs the scores loaded above, since stored replays are matched against the table.
    RefreshReplayNames();
    if (auto info = system.BuildInfo()) buildInfo = std::string(Trim(*info));
    shakeRandom.seed(t2 | 1u);
    EnterTitle();
}

// ---------------------------------------------------------------- platform notifications

void GameApp::Tick(const Platform::FrameEvents& events) {
    if (events.Paused) OnApplicationPause();
    if (events.FocusLost) OnFocusLost();
    if (events.GamepadLost) OnGamepadLost();
    Frame();
}

// Tick calls this before Frame, so the world is not stepped in the tick that brings the notice. If
// focus is lost in the same tick, OnFocusLost finds the game already paused and does nothing.
void GameApp::OnApplicationPause() {
    if (state == State::Playing) SetState(State::Paused);
}

void GameApp::OnFocusLost() {
    if (state == State::Playing) SetState(State::Paused);
}

void GameApp::OnGamepadLost() {
    if (state == State::Playing && input->Scheme == Input::Scheme::Gamepad) SetState(State::Paused);
}

void GameApp::OnQuit() {
    // Options opened from the title has only the demo behind it, so there is no score to save
    // there.
    bool inGame = state == State::Playing || state == State::Paused ||
                  (state == State::Options && optionsFrom == State::Paused);
    if (!inGame) return;
    QuitToTitle(); // the title: a page brought back from the browser's cache must not save it twice
}

// ---------------------------------------------------------------- transitions

void GameApp::OnSound(Sfx s, Vector2) {
    audioMgr->Play(s);
    RumbleFor(s);
    switch (s) {
        // The maximum keeps an explosion from calming a stronger shake: 0.1 s after a bomb the
        // shake has fallen from 0.8 to 0.55, and a big explosion leaves it there. A death or a
        // bomb sets its own value outright.
        case Sfx::BigExplode: shake = std::max(shake, 0.4f); break;
        case Sfx::PlayerDie: shake = 1.2f; break;
        case Sfx::Bomb: shake = 0.8f; break;
        case Sfx::ExtraLife: Flash("EXTRA LIFE"); break;
        case Sfx::ExtraBomb: Flash("EXTRA BOMB"); break;
        default: break;
    }
}

// The world reports sounds in the demo and in replays too, so the state is checked here. The sound
// of the last death still counts as play, because EndGame runs after the world's step.
void GameApp::RumbleFor(Sfx s) {
    struct Feel {
        float Low, High, Seconds;
    };
    Feel f;
    switch (s) {
        case Sfx::PlayerDie: f = {1.0f, 0.7f, 0.4f}; break;
        case Sfx::Bomb: f = {0.6f, 0.45f, 0.3f}; break;
        case Sfx::BigExplode: f = {0.0f, 0.35f, 0.12f}; break;
        default: return;
    }
    // Only the pad that is playing shakes, and a light one never cuts a strong one short.
    if (!RumbleEnabled || state != State::Playing || input->Scheme != Input::Scheme::Gamepad) return;
    // Strength is the sum of both motors: 1.7 for a death, 1.05 for a bomb, 0.35 for a big
    // explosion. A bomb within 0.4 s of a death is therefore skipped, while an equal or stronger
    // effect replaces the one running.
    if (time < rumbleEnds && f.Low + f.High < rumbleLevel) return;
    Platform::IInput& devices = platform.Input();
    if (!devices.CanRumble()) return;
    devices.Rumble(f.Low, f.High, f.Seconds);
    rumbleLevel = f.Low + f.High;
    rumbleEnds = time + f.Seconds;
}

void GameApp::Flash(std::string_view text) {
    message = std::string(text);
    messageTime = 2.2f;
}

// Resuming from a pause comes through here too, so stateTime counts from the last change of state
// and not from the start of the game.
void GameApp::SetState(State s) {
    state = s;
    stateTime = 0;
    input->ForgetPresses(); // a finger that went down on the last screen must not act on this one
    audioMgr->SetMusicVolume(s == State::Paused ? Audio::AudioManager::PausedMusicVolume
                                                : Audio::AudioManager::MusicVolume);
}

void GameApp::EnterTitle() {
    titlePick = -1;
    // A stick still pushed on arrival must come back to the middle before MenuStep lets it move
    // the choice.
    stickLatched = true;
    // This replaces the game in the world, so a caller that wants its score or state hash must
    // take them first, as QuitToTitle does.
    world->StartGame(true);
    world->Grid->Reset();
    SetState(State::Title);
    audioMgr->PlayMusic(true);
}

void GameApp::StartGame() {
    const Replay::Switches switches = Replay::SwitchesFrom(system.LaunchAddress());
    // Read before the start, because play moves the generator on. The recorder and the world get
    // the same value and switches, and StartWatching later passes them in again from the
    // recording's header.
    const uint32_t startRng = world->Rng.State();
    recorder.Begin(startRng, switches);
    Replay::StartGame(*world, startRng, switches);
    world->Grid->Reset();
    lastRank = -1;
    message.reset();
    camPos = {};
    SetState(State::Playing);
    audioMgr->PlayMusic(true);
}

bool GameApp::HasSwitch(std::string_view launch, std::string_view flag) { return Replay::HasSwitch(launch, flag); }

// Returns the rank from the first Submit. The retries update nothing but Saved, so freeing room
// cannot change the rank the player is shown.
int GameApp::SaveScore() {
    HighScores::Submitted s = HighScores::Submit(platform.Store(), scores, unsavedScores, world->Score);
    // Where replays take the table's room (one browser quota), they give way before the table.
    Platform::IBlobStore& blobs = platform.Blobs();
    // Stops when the save succeeds, when replays do not share the table's room, or when DropLowest
    // reports that it has nothing more to drop.
    while (!s.Saved && blobs.SharesRoomWithStore() && Replay::Shelf::DropLowest(blobs))
        s.Saved = HighScores::Submit(platform.Store(), scores, unsavedScores, 0).Saved;
    // The store has logged why; the player hears it once, not after every game.
    if (!s.Saved && !saveFailureShown) {
        saveFailureShown = true;
        Flash(SaveFailedMessage);
    }
    return s.Rank;
}

// The steps depend on each other: the recording is closed while the world still holds the final
// state, the score is entered to get a rank, and the rank decides whether the replay is kept.
// SaveScore may flash a message, which SetState leaves in place.
void GameApp::EndGame() {
    FinishRecording();
    lastRank = SaveScore();
    KeepReplay(lastRank);
    overWatchPicked = false;
    stickLatched = true; // a stick still pushed from play must come back before it picks
    SetState(State::GameOver);
}

void GameApp::QuitToTitle() {
    FinishRecording();
    // A game that scored nothing leaves both the table and the stored replays untouched.
    if (world->Score > 0) KeepReplay(SaveScore());
    audioMgr->StopAllEffects();
    EnterTitle();
}

// ---------------------------------------------------------------- replays

void GameApp::FinishRecording() {
    // The final score and state hash come from the world, so this has to run before anything
    // restarts it.
    if (recorder.Recording()) recorder.Finish(world->Score, world->StateHash());
}

void GameApp::KeepReplay(int rank) {
    Platform::IBlobStore& blobs = platform.Blobs();
    // An overflowed recording is not stored, as it cannot show the whole game.
    if (rank >= 0 && !recorder.Overflowed() && world->Score > 0) {
        const std::vector<uint8_t> file = recorder.Encode(platform.Codec());
        Replay::Shelf::Keep(blobs, Replay::Shelf::NameFor(world->Score, recorder.Header().StartRng), world->Score,
                            file);
    }
    // Runs even when nothing was kept: the table may have changed, and the names must again match
    // its entries one for one.
    Replay::Shelf::Prune(blobs, scores);
    RefreshReplayNames();
}

// The list runs parallel to scores and is indexed by rank, so call this after any change to the
// table or to the stored files.
void GameApp::RefreshReplayNames() { replayNames = Replay::Shelf::Match(scores, platform.Blobs().List()); }

// The file is decoded in full before the world or the state is touched, so a refused file leaves
// the current screen running.
bool GameApp::WatchFile(std::span<const uint8_t> file, int rank) {
    Replay::Decoded d = Replay::Decode(file, platform.Codec());
    switch (d.Error) {
        case Replay::Error::None: break;
        case Replay::Error::OtherSimulation:
        case Replay::Error::NewerFormat: Flash("REPLAY FROM ANOTHER VERSION OF THE GAME"); return false;
        case Replay::Error::Damaged: Flash("REPLAY DAMAGED"); return false;
        case Replay::Error::NotAReplay: Flash("NOT A REPLAY"); return false;
    }
    StartWatching(std::move(d.Replay), rank);
    return true;
}

bool GameApp::WatchEntry(int rank) {
    // The range is tested before the name is read; an empty name marks an entry without a replay.
    if (rank < 0 || rank >= static_cast<int>(replayNames.size()) || replayNames[static_cast<size_t>(rank)].empty()) {
        Flash("NO REPLAY FOR THIS SCORE");
        return false;
    }
    auto file = platform.Blobs().Read(replayNames[static_cast<size_t>(rank)], Replay::MaxFileBytes);
    if (!file) {
        Flash("REPLAY CANNOT BE READ");
        return false;
    }
    return WatchFile(*file, rank);
}

// Plays from the recorder's memory, so it works for games that missed the table and needs no
// stored file. The frames are copied, which leaves the recorder able to show the same game again.
bool GameApp::WatchLastGame() {
    if (recorder.Recording() || recorder.Frames().empty() || recorder.Overflowed()) return false;
    Replay::Recording last;
    last.Header = recorder.Header();
    last.Frames.assign(recorder.Frames().begin(), recorder.Frames().end());
    StartWatching(std::move(last), lastRank);
    return true;
}

// The start must mirror StartGame, with the same Replay::StartGame call followed by the same grid
// reset; a difference between them could make the recorded steps play out differently. The
// recorder is left alone.
void GameApp::StartWatching(Replay::Recording replay, int rank) {
    watching = std::move(replay);
    watchFrame = 0;
    watchClock = 0;
    watchRank = rank;
    watchEnded = false;
    fastArmed = false;
    audioMgr->StopAllEffects();
    Replay::StartGame(*world, watching.Header.StartRng, watching.Header.Switches);
    world->Grid->Reset();
    message.reset();
    camPos = {};
    SetState(State::Replay);
    audioMgr->PlayMusic(true);
}

// Reads the devices directly because it needs buttons being held, not fresh presses. A touch that
// ended or was cancelled this frame no longer counts.
bool GameApp::FastForwardHeld() const {
    const auto* keys = platform.Input().Keyboard();
    const auto* pad = platform.Input().Gamepad();
    const auto* mouse = platform.Input().Mouse();
    const auto* touch = platform.Input().Touchscreen();
    if (keys && ((*keys)[Key::Space].Held || (*keys)[Key::Enter].Held || (*keys)[Key::KeypadEnter].Held)) return true;
    if (pad && ((*pad)[PadButton::South].Held || (*pad)[PadButton::RightTrigger].Held)) return true;
    if (mouse && mouse->Left.Held) return true;
    if (touch)
        for (const Platform::Touch& t : touch->Active())
            if (t.Phase != Platform::TouchPhase::Ended && t.Phase != Platform::TouchPhase::Canceled) return true;
    return false;
}

void GameApp::UpdateReplay(float dt) {
    // The press that started the replay must not act in it: fast-forward waits for a release first.
    const bool held = FastForwardHeld();
    if (!held) fastArmed = true;
    const bool fast = fastArmed && held;
    // Checked ahead of the ended case, so going back works both during the replay and after it.
    if (input->Back || (input->TapPosition && TouchBackHit(*input->TapPosition))) {
        LeaveReplay();
        return;
    }
    if (watchEnded) {
        // The world keeps moving behind the end screen, with empty controls so that no live input
        // reaches it.
        world->Update(dt, Game::Controls{});
        if (stateTime > 0.6f && (input->Confirm || input->AnyPress)) LeaveReplay();
        return;
    }
    // Recorded steps are paced by their own dt, so a replay keeps its speed on any display.
    watchClock += dt * (fast ? 4.0f : 1.0f);
    // Taking the smaller count keeps the index inside the frame list even if the header claims
    // more frames than were read.
    const uint32_t end = std::min<uint32_t>(watching.Header.Frames, static_cast<uint32_t>(watching.Frames.size()));
    // Unspent time stays in watchClock: with 0.020 s on the clock and recorded steps of 0.016 s,
    // one step runs and 0.004 s carries over. The cap of 32 bounds the work in one frame and stops
    // a run of zero-length steps from holding it up.
    for (int steps = 0; steps < 32 && watchFrame < end; ++steps) {
        const Replay::Frame& f = watching.Frames[watchFrame];
        if (f.Dt > watchClock) break;
        watchClock -= f.Dt;
        world->Update(f.Dt, f.Input);
        ++watchFrame;
    }
    if (watchFrame >= end) {
        watchEnded = true;
        // Restarts the clock so that the 0.6 s wait before a press can leave counts from the end
        // of the replay.
        stateTime = 0;
    }
}

// HUD y grows upwards, so this is the bottom right corner of the safe area. The zone has no outer
// limit and reaches on to the screen's edge.
bool GameApp::TouchBackHit(Vector2 px) const {
    if (input->Scheme != Input::Scheme::Touch) return false;
    Core::Rect s = SafeHud();
    Vector2 h = ScreenToHud(px);
    return h.x > s.XMax() - 22 && h.y < s.YMin() + 10;
}

void GameApp::LeaveReplay() {
    audioMgr->StopAllEffects();
    // The title is entered even when quitting, so any frame that still runs has a valid state.
    if (quitAfterReplay) system.RequestQuit();
    EnterTitle();
}

// A push counts above 0.6 and is released below 0.3; in between nothing changes, so a stick
// trembling at 0.5 cannot step repeatedly. A d-pad pressed past 0.5 is used instead of the stick,
// and a pad move overrides a key from the same frame.
int GameApp::MenuStep(bool letters) {
    int step = 0;
    const auto* keys = platform.Input().Keyboard();
    if (keys) {
        if ((*keys)[Key::Up].Pressed || (letters && (*keys)[Key::W].Pressed)) step = -1;
        if ((*keys)[Key::Down].Pressed || (letters && (*keys)[Key::S].Pressed)) step = 1;
    }
    const auto* pad = platform.Input().Gamepad();
    float y = pad ? (std::abs(pad->Dpad.y) > 0.5f ? pad->Dpad.y : pad->LeftStick.y) : 0.0f;
    // A stick or d-pad moves the choice once per push.
    if (std::abs(y) < 0.3f) stickLatched = false;
    else if (!stickLatched && std::abs(y) > 0.6f) {
        stickLatched = true;
        step = y > 0 ? -1 : 1;
    }
    return step;
}

// ---------------------------------------------------------------- the frame

void GameApp::Frame() {
    // std::min returns its first argument when that is NaN, so a NaN gets through to the next
    // line. Longer frames are cut to the limit, which slows the game instead of taking one large
    // step.
    float dt = std::min(system.FrameTime(), MaxFrameTime);
    if (!(dt >= 0)) dt = 0; // a clock that went backwards or NaN steps nothing
    stateTime += dt;
    time += dt;
    if (messageTime > 0) messageTime -= dt;
    if (shake > 0) shake = std::max(0.0f, shake - 2.5f * dt);

    // Comes before input, which needs the ship's place on the screen under this frame's camera.
    // The world moves later, in RunState, so the camera follows the position from the step before.
    UpdateView(dt);
    Vector2 p = platform.Graphics().WorldToScreen(worldCam, {world->PlayerPos, 0});
    // Turns a HUD height into pixels from the bottom: on a screen 1080 high, a HUD y of 40 would
    // be 540 + 432 = 972.
    input->ReservedTop = static_cast<float>(system.ScreenHeight()) * 0.5f + HudBottom() * ScreenHeightPx() / 100;
    input->Update(p, state == State::Playing);
    // Has to run before RunState, where the title and game over screens read muteToggled so that
    // the press that muted does not also start or leave something.
    UpdateMute();
    RunState(dt);
    UpdateHum();
    audioMgr->Update();
    Render();
}

void GameApp::UpdateMute() {
    muteToggled = false;
    const auto* keys = platform.Input().Keyboard();
    const auto* pad = platform.Input().Gamepad();
    // The key works in every state, the pad button anywhere but in play.
    if (keys && (*keys)[Key::M].Pressed) muteToggled = true;
    else if (pad && (*pad)[PadButton::North].Pressed && state != State::Playing) muteToggled = true;
    if (muteToggled) audioMgr->SetMuted(!audioMgr->Muted());
}

void GameApp::RunState(float dt) {
    const Game::Controls none{};
    switch (state) {
        case State::Title:
            world->Update(dt, none);
            if (stateTime > 0.4f && OptionsAsked()) OpenOptions();
            else UpdateTitle();
            break;
        case State::Playing:
            // Leaves before the step, so the pausing frame is neither played nor recorded.
            if (input->Pause) {
                SetState(State::Paused);
                break;
            }
            world->Update(dt, input->Controls);
            // The recorder must get exactly the dt and controls the world got, once per step, or
            // the replay drifts from the game. It is added before EndGame so that the fatal step
            // is in the recording.
            recorder.Add(dt, input->Controls);
            if (world->GameOver) EndGame();
            break;
        case State::Paused:
            UpdatePaused();
            break;
        case State::Options:
            if (optionsFrom == State::Title) world->Update(dt, none); // the demo plays on behind
            UpdateOptions(dt);
            break;
        case State::GameOver:
            world->Update(dt, none);
            UpdateGameOver();
            break;
        case State::Replay: UpdateReplay(dt); break;
    }
}

void GameApp::UpdateTitle() {
    const int rows = static_cast<int>(scores.size());
    // Called before the time check below, so the stick's latch is followed from the first frame
    // on.
    const int step = MenuStep(true);
    if (step != 0 && rows > 0) {
        // -1 is "play" and the entries follow: with three scores the choice runs from -1 to 2 and
        // stops at both ends.
        titlePick = std::clamp(titlePick + step, -1, rows - 1);
        return;
    }
    if (stateTime <= 0.4f || muteToggled) return;
    if (input->TapPosition && rows > 0) {
        // A tap or click on a score row watches it; anywhere else plays.
        Vector2 h = ScreenToHud(*input->TapPosition);
        for (int row = 0; row < std::min(rows, 5); ++row) {
            // The band is centred 1.2 above the row's y, so it reaches from 0.6 below it to 3.0
            // above.
            if (std::abs(h.x) < 26 && std::abs(h.y - TitleRowY(row) - 1.2f) < 1.8f) {
                // Five rows show at a time, with the choice kept among them. With ten scores and
                // entry 6 chosen the first row is entry 2, so a tap on the third row watches entry
                // 4.
                int first = std::clamp(titlePick - 4, 0, std::max(0, rows - 5));
                WatchEntry(first + row);
                return;
            }
        }
    }
    // Back first drops a chosen entry; on Android a second one then quits.
    if (input->Back && titlePick >= 0) {
        titlePick = -1;
    } else if (input->Confirm || (input->AnyPress && input->Scheme == Input::Scheme::Gamepad)) {
        if (titlePick >= 0) WatchEntry(titlePick);
        else StartGame();
    } else if (input->Back && system.IsAndroid()) {
        system.RequestQuit();
    }
}

void GameApp::UpdateGameOver() {
    const bool canWatch = !recorder.Frames().empty() && !recorder.Overflowed();
    // Arrows only: a ship's last moves on WASD must not pick anything.
    const int step = MenuStep(false);
    if (canWatch && step != 0) {
        overWatchPicked = step > 0;
        return;
    }
    // Moving the choice is allowed at once, but leaving waits 1.5 s so that presses left over from
    // play do not skip the screen.
    if (stateTime <= 1.5f) return;
    if (canWatch && input->TapPosition && input->Scheme == Input::Scheme::Touch) {
        Vector2 h = ScreenToHud(*input->TapPosition);
        if (std::abs(h.x) < 20 && h.y > -31 && h.y < -23) {
            WatchLastGame();
            return;
        }
    }
    if (!muteToggled && (input->Confirm || input->AnyPress)) {
        // Watching needs Confirm itself; any other press goes to the title even with the replay
        // chosen.
        if (overWatchPicked && canWatch && input->Confirm) WatchLastGame();
        else EnterTitle();
    }
}

void GameApp::UpdatePaused() {
    if (stateTime < 0.2f) return;
    if (OptionsAsked()) {
        OpenOptions();
        return;
    }
    if (input->TapPosition && input->Scheme == Input::Scheme::Touch) {
        Vector2 h = ScreenToHud(*input->TapPosition);
        // Both buttons sit in one row: its left half resumes, its right half quits; above the row resumes.
        const Core::Rect quit = QuitBox();
        const float top = quit.YMax() + TapSlack;
        // The row is taken as symmetric about x = 0, so the quit box alone gives its limits. Taps
        // below the row or beside it do nothing.
        if (h.y > quit.YMin() - TapSlack && h.y < top && std::abs(h.x) < quit.XMax() + TapSlack) {
            if (h.x > 0) QuitToTitle();
            else SetState(State::Playing);
        } else if (h.y >= top) {
            SetState(State::Playing);
        }
        // A touch tap is finished here and does not go on to count as a confirm below.
        return;
    }
    const auto* keys = platform.Input().Keyboard();
    const auto* pad = platform.Input().Gamepad();
    bool quit = (keys && (*keys)[Key::Q].Pressed) ||
                (pad && ((*pad)[PadButton::East].Pressed || (*pad)[PadButton::Select].Pressed));
    if (quit) QuitToTitle();
    else if (input->Pause || input->Confirm) SetState(State::Playing);
}

// Each live hole adds 1.2 - d/40, held between 0 and 1: full within 8 units of the camera, silent
// from 48. Two holes at 28 units give 0.5 each, 1.0 together. In the states not listed the level
// is 0, which stops the hum.
void GameApp::UpdateHum() {
    float level = 0;
    if (state == State::Title || state == State::Playing || state == State::Replay) {
        // The world's list of holes, in list order: the same sum as a walk over every enemy.
        for (const Game::Enemy* e : world->Gravity().Holes) {
            if (!e->Active || e->Dead) continue;
            float d = Vector2::Distance(camPos, e->Pos);
            level += std::clamp(1.2f - d / 40, 0.0f, 1.0f);
        }
    }
    audioMgr->SetHum(level);
}

// ---------------------------------------------------------------- view

float GameApp::ScreenHeightPx() const { return static_cast<float>(std::max(1, system.ScreenHeight())); }

float GameApp::ScreenAspect() const { return static_cast<float>(system.ScreenWidth()) / ScreenHeightPx(); }

// The view is 42 units high unless that makes it narrower than 46; then the height grows to keep
// 46 across. At an aspect of 0.5 the half-height is 46, so the view is 92 high and 46 wide. The
// floor on r avoids dividing by zero at zero width.
float GameApp::ViewHalfHeight() const {
    float r = ScreenAspect();
    return r * 42 < 46 ? (46 / std::max(r, 1e-6f)) * 0.5f : 21;
}

void GameApp::UpdateView(float dt) {
    float hh = ViewHalfHeight();
    float r = ScreenAspect();
    worldCam.OrthoHalfHeight = hh;
    worldCam.Aspect = r > 0 ? r : 1;

    Vector2 target;
    // Options keeps the view of the screen it was opened from, so the camera does not swing away
    // behind the menu.
    switch (state == State::Options ? optionsFrom : state) {
        case State::Options:
        case State::Playing:
        case State::Paused:
        case State::Replay: target = world->PlayerPos; break;
        case State::Title:
            target = {static_cast<float>(12 * std::sin(0.1 * time)), static_cast<float>(8 * std::sin(0.13 * time))};
            break;
        case State::GameOver: target = {}; break;
    }
    // The camera may show up to 3 units past the arena's walls.
    float cx = std::max(0.0f, Game::World::Arena.XMax() + 3 - hh * r);
    float cy = std::max(0.0f, Game::World::Arena.YMax() + 3 - hh);
    target = {std::clamp(target.x, -cx, cx), std::clamp(target.y, -cy, cy)};
    // Exponential easing makes the pace independent of the frame rate: two half steps towards a
    // fixed target cover as much as one whole step. At 1/60 s, k is about 0.08.
    float k = std::clamp(1 - std::exp(-5 * std::min(dt, MaxFrameTime)), 0.0f, 1.0f);
    camPos = camPos + (target - camPos) * k;

    Vector2 offset;
    if (shake > 0) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // The square root spreads the points evenly over the disc; without it they would crowd
        // towards the centre.
        float radius = std::sqrt(unit(shakeRandom));
        float angle = unit(shakeRandom) * Core::MathX::Pi * 2;
        offset = Vector2(std::cos(angle), std::sin(angle)) * (radius * shake * 0.5f) * options.ShakeScale();
    }
    // The shake is added here and not to camPos, so it does not build up in the easing or disturb
    // the hum's distances.
    worldCam.Position = {camPos + offset, -10};

    hudCam.OrthoHalfHeight = 50;
    hudCam.Aspect = worldCam.Aspect;
}

float GameApp::HudHalfWidth() const { return static_cast<float>(system.ScreenWidth()) * 50 / ScreenHeightPx(); }

// The scale comes from the height for both axes, so shapes keep their proportions. At 1920 by 1080
// the centre maps to (0, 0) and the top right corner to about (88.9, 50).
Vector2 GameApp::ScreenToHud(Vector2 px) const {
    float w = static_cast<float>(system.ScreenWidth());
    float h = static_cast<float>(system.ScreenHeight());
    return {(px.x - w / 2) * 100 / ScreenHeightPx(), (px.y - h / 2) * 100 / ScreenHeightPx()};
}

float GameApp::PxToHud(float px) const { return px * 100 / ScreenHeightPx(); }

Core::Rect GameApp::SafeHud() const {
    Core::Rect safe = system.SafeArea();
    return Core::Rect::MinMax(ScreenToHud(safe.Min()), ScreenToHud(safe.Max()));
}

// ---------------------------------------------------------------- rendering

void GameApp::Render() {
    worldBatch->Clear();
    hudBatch->Clear();
    float h = worldCam.OrthoHalfHeight;
    float a = worldCam.Aspect;
    Vector2 c = worldCam.Position.XY();
    worldBatch->Brightness = state == State::Paused || state == State::Options ? 0.45f : 1;
    // Two units wider than the camera's view on each side, and taken from the shaken position so
    // that it matches what is on screen.
    Core::Rect view(c.x - h * a - 2, c.y - h - 2, 2 * h * a + 4, 2 * h + 4);
    // The border's pulse repeats every pi seconds, so a bounded phase shows the same.
    const float borderPhase = static_cast<float>(std::fmod(time, 100 * static_cast<double>(Core::MathX::Pi)));
    Render::WorldRenderer::Draw(*worldBatch, *world, view, c, borderPhase, Style());
    worldBatch->Submit(worldCam, 0);

    hudBatch->Brightness = 1;
    switch (state) {
        case State::Title: DrawTitle(); break;
        case State::Playing:
            DrawHud();
            DrawTouchUi();
            break;
        case State::Paused:
            DrawHud();
            DrawPaused();
            break;
        case State::GameOver:
            DrawHud();
            DrawGameOver();
            break;
        case State::Options: DrawOptions(); break;
        case State::Replay:
            DrawHud();
            DrawReplay();
            break;
    }
    // Must follow the drawing above, as it reads the vertices gathered this frame.
    MeasureHud();
    hudBatch->Submit(hudCam, 0);
}

void GameApp::MeasureHud() {
    auto v = hudBatch->Vertices();
    // The early return also guards the read of v[0] below, which seeds both corners.
    if (v.empty()) {
        hudExtent = {};
        return;
    }
    Vector2 lo = v[0].pos.XY(), hi = lo;
    for (const Render::LineBatch::Vertex& q : v) {
        lo = {std::min(lo.x, q.pos.x), std::min(lo.y, q.pos.y)};
        hi = {std::max(hi.x, q.pos.x), std::max(hi.y, q.pos.y)};
    }
    hudExtent = Core::Rect::MinMax(lo, hi);
}

} // namespace Orvex::App
