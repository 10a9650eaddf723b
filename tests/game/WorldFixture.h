#pragma once
// A real World without grid or particles, a recorder for its sound events and a few step helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/World.h"

namespace Orvex::Game::Testing {

inline constexpr float Step = 1.0f / 60.0f;

inline Controls Moving(Core::Vector2 m) {
    Controls c;
    c.Move = m;
    return c;
}
inline Controls Aiming(Core::Vector2 a) {
    Controls c;
    c.Aim = a;
    return c;
}
inline Controls Bombing() {
    Controls c;
    c.Bomb = true;
    return c;
}

struct SoundEvent {
    Sfx sfx;
    Core::Vector2 at;
    int step;
};

class WorldFixture : public ::testing::Test {
protected:
    explicit WorldFixture(uint32_t seed = 12345) : world(seed, nullptr, nullptr) {
        world.OnSound = [this](Sfx s, Core::Vector2 at) { sounds.push_back({s, at, steps}); };
    }

    /// A fresh game with the sound log cleared.
    void NewGame() {
        world.StartGame(false);
        sounds.clear();
    }

    /// `n` steps of 1/60 s with the same controls.
    void Run(int n, Controls c = {}) {
        for (int i = 0; i < n; ++i) {
            ++steps;
            world.Update(Step, c);
        }
    }

    /// Steps while keeping the director in its calm, so only the test's own enemies are in play.
    void RunQuiet(int n, Controls c = {}) {
        for (int i = 0; i < n; ++i) {
            world.Director.AfterDeath();
            Run(1, c);
        }
    }

    /// Spawns an enemy with no spawn-in and joins it to the arena by a quiet zero-length step.
    Enemy& Place(EnemyKind kind, Core::Vector2 pos) {
        Enemy& e = world.Spawn(kind, pos, 0);
        Join();
        return e;
    }
    /// A zero-length step with the director calm: joins the queue and changes nothing else that matters.
    void Join() {
        world.Director.AfterDeath();
        world.Update(0, {});
    }

    int Count(Sfx s) const {
        return static_cast<int>(std::count_if(sounds.begin(), sounds.end(), [s](const SoundEvent& e) { return e.sfx == s; }));
    }
    std::vector<int> StepsOf(Sfx s) const {
        std::vector<int> out;
        for (const auto& e : sounds)
            if (e.sfx == s) out.push_back(e.step);
        return out;
    }

    World world;
    std::vector<SoundEvent> sounds;
    int steps = 0;
};

} // namespace Orvex::Game::Testing
