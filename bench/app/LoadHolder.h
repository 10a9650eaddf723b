#pragma once
// Holds a running GameApp at a busy late-game load: every frame tops the enemies up to a
// fixed mix of every kind (a few active black holes and snakes among them), the bullets and
// the sparks to their counts, keeps the ship in play and steers it like a player. Draws only
// from its own generator, so a headless run is the same frames every time.

#include <cmath>

#include "app/GameApp.h"
#include "core/Rng.h"
#include "game/EnemyKind.h"
#include "game/Particles.h"
#include "game/World.h"
#include "platform/Platform.h"

namespace Orvex::Bench {

struct Load {
    int Enemies = 260; ///< of every kind
    int BlackHoles = 4, Snakes = 6; ///< among them; the black holes are active
    int Bullets = 300;
    int Particles = 5000;
};

struct LoadCount {
    int Enemies = 0, ActiveBlackHoles = 0, Snakes = 0, Bullets = 0, Particles = 0;
};

class LoadHolder {
public:
    LoadHolder(App::GameApp& app_, const Load& load_) : app(app_), load(load_), rng(0x5eed) {}

    /// The keys the player holds this frame (Held only; the platform adapter works out presses).
    const Platform::KeyboardState& Keys() const { return keys; }

    /// Before frame `frame` of the title: Enter goes down and up from frame 60 on.
    void PressStart(int frame);
    /// Once Playing: a late game (the director at 160 s).
    void MakeLate();

    /// Before frame `frame`: steering, a ship in play and the load topped up.
    void Hold(int frame) {
        Game::World& w = app.World();
        Steer(frame);
        if (w.Lives < 3) w.Lives = 3;
        if (!w.PlayerAlive && w.RespawnTimer > 0.05f) w.RespawnTimer = 0.05f;
        if (w.PlayerAlive != wasAlive && !w.PlayerAlive) ++losses;
        wasAlive = w.PlayerAlive;
        KeepClear(w);
        TopUpEnemies(w);
        TopUpBullets(w);
        TopUpParticles(w);
    }

    LoadCount Seen() const {
        const Game::World& w = app.World();
        LoadCount c;
        for (const Game::Enemy* e : w.Enemies) {
            if (e->Dead) continue;
            ++c.Enemies;
            if (e->Kind == Game::EnemyKind::BlackHole && e->Active) ++c.ActiveBlackHoles;
            if (e->Kind == Game::EnemyKind::Snake) ++c.Snakes;
        }
        c.Bullets = static_cast<int>(w.Bullets.size());
        c.Particles = w.Particles ? w.Particles->Count() : 0;
        return c;
    }
    int ShipLosses() const { return losses; }

private:
    App::GameApp& app;
    Load load;
    Core::Rng rng;
    bool wasAlive = true;
    int losses = 0;
    Platform::KeyboardState keys{};

    void Steer(int frame);
    void KeepClear(Game::World& w);
    void TopUpEnemies(Game::World& w);
    void TopUpBullets(Game::World& w);
    void TopUpParticles(Game::World& w);
    Core::Vector2 AwayFrom(Core::Vector2 p);
};

} // namespace Orvex::Bench
