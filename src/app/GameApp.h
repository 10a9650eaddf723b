#pragma once
// The application: builds every long-lived object once, then each frame reads
// input, runs the state machine (title, playing, paused, game over), steps the
// world, moves the camera and draws both line batches.
//
// Policy: nothing is created per frame. The world is stepped in Title (the demo,
// no controls), Playing and GameOver (no controls), never in Paused; in Replay
// it is stepped with recorded frames only, so no live input reaches it. Entering
// Title always restarts the demo; resuming from Paused changes nothing. Every
// game is recorded; a game that enters the table keeps its replay beside it.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/Options.h"
#include "core/Color.h"
#include "core/Rect.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "game/Sfx.h"
#include "platform/Platform.h"
#include "replay/Recorder.h"
#include "replay/Replay.h"

namespace Orvex::Game {
class World;
class SpringGrid;
class Particles;
} // namespace Orvex::Game
namespace Orvex::Render {
class LineBatch;
}
namespace Orvex::Audio {
class AudioManager;
}
namespace Orvex::Input {
class InputRouter;
}
namespace Orvex::Render {
struct DrawStyle;
}

namespace Orvex::App {

class OptionsScreen;
struct OptionsDevices;

using Core::Color;
using Core::Vector2;

class GameApp {
public:
    /// Options is entered from Title or Paused and returns there; Replay from Title or GameOver, to Title.
    enum class State : int32_t { Title = 0, Playing = 1, Paused = 2, GameOver = 3, Options = 4, Replay = 5 };
    /// Flashed the first time a score cannot be saved.
    static constexpr std::string_view SaveFailedMessage = "SCORES NOT SAVED";

    /// World lines per frame on a phone, which keeps half the sparks (2500): the worst arena with
    /// them, every line of it in view, draws about 11,500, so this leaves a third more.
    static constexpr int MobileWorldLines = 16000;
    /// HUD lines per frame: the fullest screen (the title on a wide screen, ten scores saved)
    /// draws about 460; text is the bulk, so four times that leaves room for longer texts.
    static constexpr int HudLines = 2000;

    /// The pause screen's two touch buttons, HUD units: 26 wide each, narrower where the safe area
    /// is; a tap within TapSlack of them counts.
    Core::Rect ResumeBox() const;
    Core::Rect QuitBox() const;
    static constexpr float TapSlack = 2;

    /// Builds everything in start-up order and enters the title. `platform` must outlive the app.
    explicit GameApp(Platform::IPlatform& platform);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    /// One frame: the platform's notifications first, then the frame step.
    void Tick(const Platform::FrameEvents& events);
    /// The frame step alone.
    void Frame();
    /// Sent to the background: a running game pauses.
    void OnApplicationPause();
    /// Lost focus: a running game pauses. Regaining it does nothing.
    void OnFocusLost();
    /// The pad in use was unplugged: a game played with it pauses.
    void OnGamepadLost();
    /// The window is closing, the page going away or the process asked to end: the score of a
    /// game in progress (playing, paused, or in the options opened from the pause) is saved, once,
    /// and the app returns to the title.
    void OnQuit();

    /// Whether pads rumble on a ship lost, a bomb and big explosions (the player's option; set with
    /// the other options by SetOptions).
    bool RumbleEnabled = true;

    /// Starts watching a replay file; `rank` (0-based, -1 none) is shown beside it. On a file
    /// that cannot be played, says why on screen, stays where it was and returns false.
    bool WatchFile(std::span<const uint8_t> file, int rank);
    /// Starts watching the stored replay of table entry `rank`; false (said on screen) when none.
    bool WatchEntry(int rank);
    /// Starts watching the last game played this run; false when there is none.
    bool WatchLastGame();
    /// Leaving a replay, or its end, quits the application (`orvex --replay FILE`).
    void QuitAfterReplay() { quitAfterReplay = true; }

    /// Half-height of the world view in world units: 21, or wider on narrow screens.
    float ViewHalfHeight() const;
    /// Half-width of the HUD plane in HUD units (the screen is 100 units high).
    float HudHalfWidth() const;
    /// Screen pixels (origin bottom-left) to HUD units (origin centre).
    Vector2 ScreenToHud(Vector2 px) const;
    /// A pixel length in HUD units.
    float PxToHud(float px) const;
    /// The safe area in HUD units.
    Core::Rect SafeHud() const;
    /// Whether the launch address holds `flag` as a whole switch: words split at spaces, '?', '&', '#' and ';'.
    static bool HasSwitch(std::string_view launch, std::string_view flag);

    // Read by tests and tools.
    State CurrentState() const { return state; }
    float StateTime() const { return stateTime; }
    const Game::World& World() const { return *world; }
    Game::World& World() { return *world; }
    const Input::InputRouter& Input() const { return *input; }
    const Audio::AudioManager& Audio() const { return *audioMgr; }
    const std::vector<int64_t>& Scores() const { return scores; }
    int LastRank() const { return lastRank; }
    float Shake() const { return shake; }
    const std::optional<std::string>& Message() const { return message; }
    Vector2 CamPos() const { return camPos; }
    const Platform::Camera& WorldCamera() const { return worldCam; }
    const Platform::Camera& HudCamera() const { return hudCam; }
    const Render::LineBatch& WorldBatch() const { return *worldBatch; }
    const Render::LineBatch& HudBatch() const { return *hudBatch; }
    const std::string& BuildInfo() const { return buildInfo; }
    const Replay::Recorder& Recorder() const { return recorder; }
    /// For each table entry, the name of its stored replay, "" when it has none.
    const std::vector<std::string>& ReplayNames() const { return replayNames; }
    /// The title's chosen table entry; -1 is "play".
    int TitlePick() const { return titlePick; }
    /// Frames of the watched replay played so far, and whether it has ended.
    uint32_t ReplayFrame() const { return watchFrame; }
    bool ReplayEnded() const { return watchEnded; }
    int ReplayRank() const { return watchRank; }
    /// What the HUD batch drew last frame, in HUD units (glow included); empty when nothing.
    const Core::Rect& HudExtent() const { return hudExtent; }
    const App::Options& CurrentOptions() const { return options; }
    const OptionsScreen& OptionsMenu() const { return *optionsScreen; }
    /// Takes `o` as the player's options from now on (not saved); what the options screen does on a change.
    void SetOptions(const App::Options& o);
    /// The drawing the options ask for.
    Render::DrawStyle Style() const;

private:
    Platform::IPlatform& platform;
    Platform::ISystem& system;

    State state = State::Title;
    Platform::Camera worldCam, hudCam;
    Platform::MaterialId material = 0;
    std::unique_ptr<Render::LineBatch> worldBatch, hudBatch;
    std::unique_ptr<Core::Rng> particleRng;
    std::unique_ptr<Game::SpringGrid> grid;
    std::unique_ptr<Game::Particles> particles;
    std::unique_ptr<Game::World> world;
    std::unique_ptr<Audio::AudioManager> audioMgr;
    std::unique_ptr<Input::InputRouter> input;
    std::vector<int64_t> scores;
    std::vector<int64_t> unsavedScores; ///< entered this run, not yet confirmed by a save
    bool saveFailureShown = false;
    int lastRank = -1;
    float stateTime = 0;
    double time = 0; ///< seconds since start-up; float would stall animations after a few days
    Vector2 camPos;
    float shake = 0;
    std::optional<std::string> message;
    float messageTime = 0;
    std::string buildInfo;
    bool mobile = false;
    std::minstd_rand shakeRandom; // never the game's Rng: shaking must not change the simulation
    bool muteToggled = false;
    float rumbleLevel = 0, rumbleEnds = 0; ///< the rumble running, and when it stops (app time)
    Core::Rect hudExtent;
    App::Options options;
    std::unique_ptr<OptionsScreen> optionsScreen;
    State optionsFrom = State::Title;
    bool optionsChanged = false; ///< since the screen opened: saved when it closes

    Replay::Recorder recorder;
    std::vector<std::string> replayNames;
    int titlePick = -1;
    bool overWatchPicked = false; ///< game over: "watch replay" rather than "continue"
    bool stickLatched = false;    ///< the stick has moved a menu and not come back yet
    Replay::Recording watching;
    uint32_t watchFrame = 0;
    float watchClock = 0;
    int watchRank = -1;
    bool watchEnded = false;
    bool fastArmed = false; ///< the fast-forward control was up since the replay began
    bool quitAfterReplay = false;

    void Start();
    void OnSound(Game::Sfx s, Vector2 at);
    void RumbleFor(Game::Sfx s);
    void Flash(std::string_view text);
    void SetState(State s);
    void EnterTitle();
    void StartGame();
    int SaveScore(); ///< the rank, as Submit gives it
    void EndGame();
    void QuitToTitle();
    void FinishRecording();
    void KeepReplay(int rank);
    void RefreshReplayNames();
    void StartWatching(Replay::Recording replay, int rank);
    void UpdateReplay(float dt);
    void LeaveReplay();
    /// A touch at `px` (pixels) lands on the replay's BACK button.
    bool TouchBackHit(Vector2 px) const;
    bool FastForwardHeld() const;
    /// -1 up, +1 down, 0: this frame's menu move from the arrows (and W/S with `letters`), d-pad and stick.
    int MenuStep(bool letters);
    void UpdateTitle();
    void UpdateGameOver();
    void UpdateView(float dt);
    void UpdateMute();
    void RunState(float dt);
    void UpdatePaused();
    void UpdateHum();
    void Render();
    void MeasureHud();
    float ScreenAspect() const;
    float ScreenHeightPx() const;

    // Screens (Screens.cpp).
    void Text(std::string_view s, float x, float y, float size, Color c, float align);
    /// Text at `size`, or smaller where it would be wider than TextWidth().
    void FitText(std::string_view s, float x, float y, float size, Color c, float align);
    /// The widest a line of text may be, in HUD units: the safe area less margins.
    float TextWidth() const;
    /// 1, or less where the safe area is too narrow for the HUD's top row.
    float HudScale() const;
    /// HUD y below the top row's ships and bombs; the pause button stays below it.
    float HudBottom() const;

    std::string_view StartPrompt() const;
    void DrawTitle();
    void DrawHud();
    void DrawTouchUi();
    void DrawStick(bool aimStick, float r, Color baseC, Color knobC);
    void DrawPaused();
    void DrawGameOver();
    void DrawReplay();
    float TitleRowY(int row) const;

    // Options (GameAppOptions.cpp).
    void LoadOptions();
    void ApplyOptions();
    bool OptionsAsked() const;
    Core::Rect OptionsButton() const;
    void OpenOptions();
    void UpdateOptions(float dt);
    OptionsDevices OptionsHas() const;
    bool PadCanRumble() const;
    void DrawOptionsButton();
    void DrawOptions();
};

} // namespace Orvex::App
