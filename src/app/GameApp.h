#pragma once
// The application: builds every long-lived object once, then each frame reads
// input, runs the state machine (title, playing, paused, game over), steps the
// world, moves the camera and draws both line batches.
//
// Policy: nothing is created per frame. The world is stepped in Title (the demo,
// no controls), Playing and GameOver (no controls), never in Paused. Entering
// Title always restarts the demo; resuming from Paused changes nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/Color.h"
#include "core/Rect.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "game/Sfx.h"
#include "platform/Platform.h"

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

namespace Orvex::App {

using Core::Color;
using Core::Vector2;

class GameApp {
public:
    enum class State : int32_t { Title = 0, Playing = 1, Paused = 2, GameOver = 3 };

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

    void Start();
    void OnSound(Game::Sfx s, Vector2 at);
    void Flash(std::string_view text);
    void SetState(State s);
    void EnterTitle();
    void StartGame();
    void DebugSpawnAll();
    void EndGame();
    void QuitToTitle();
    void UpdateView(float dt);
    void UpdateMute();
    void RunState(float dt);
    void UpdatePaused();
    void UpdateHum();
    void Render();
    float ScreenAspect() const;
    float ScreenHeightPx() const;

    // Screens (Screens.cpp).
    void Text(std::string_view s, float x, float y, float size, Color c, float align);
    std::string_view StartPrompt() const;
    void DrawTitle();
    void DrawHud();
    void DrawTouchUi();
    void DrawStick(bool aimStick, float r, Color baseC, Color knobC);
    void DrawPaused();
    void DrawGameOver();
};

} // namespace Orvex::App
