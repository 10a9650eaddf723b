#pragma once
// Paces the spawning of one world. Everything follows from the clock of directed
// play, Time: the kinds unlocked, their weights, the intervals (shortened by Ramp
// over the first 240 s) and the sizes of the spawn events. All random draws come
// from the owning world's Rng, in a fixed order; changing that order changes games.

#include <cstdint>

#include "core/Rng.h"
#include "core/Vector.h"
#include "game/EnemyKind.h"

namespace Orvex::Game {

class World;

class Director {
public:
    /// Bound to `world` for its whole life; timers and Time are 0 until the first Reset.
    explicit Director(World& world);

    /// Seconds of directed play; may be set from outside to move the schedule forward.
    float Time = 0;

    /// First single spawn after 1.2 s, first event after 12 s, no calm, Time 0.
    void Reset();
    /// After a respawn: 2 s of calm, then a single spawn 0.5 s later; next event at least 6 s after the calm.
    void AfterDeath();
    /// One step of `dt` seconds; the world calls it only while the ship is in play or in the demo.
    void Update(float dt);

    /// A random point 3 inside the arena at least 14 units from the ship (20 tries, then a fallback).
    Core::Vector2 RandomSafePoint();
    /// Where RandomSafePoint falls back to: (31.5, 0) for a ship within 1 of the centre, else the mirrored ship, 3 inside.
    static Core::Vector2 FallbackPoint(Core::Vector2 player);
    /// Time from which a kind may be picked; the largest float for kinds never picked.
    static float UnlockTime(EnemyKind k);
    /// Pick weight of a kind at Time `t` (0 before its unlock time).
    static float Weight(EnemyKind k, float t);
    /// Difficulty ramp, Time / 240 clamped to 0..1.
    float Ramp() const;

    /// A kind drawn by weight at the current Time (one draw).
    EnemyKind PickKind();
    /// Runs one spawn event chosen by a draw; the event timer is left alone.
    void RunEvent();
    /// Wall farthest from the ship: 0 left, 1 right, 2 bottom, 3 top; the lower index wins ties.
    int FarthestEdge() const;

    /// Seconds until the next single spawn (in the demo: the next demo spawn).
    float SingleTimer() const { return singleTimer; }
    /// Seconds until the next spawn event.
    float EventTimer() const { return eventTimer; }
    /// Seconds of calm left after a respawn.
    float Calm() const { return calm; }

private:
    Core::Rng& Rng();
    void UpdateDemo(float dt);
    void SpawnOne(EnemyKind kind, Core::Vector2 p);
    void Swarm(EnemyKind kind, Core::Vector2 center, int n);
    void Announce(EnemyKind kind);
    Core::Vector2 RandomPoint(float margin);
    void DefaultSwarm(float t);

    World& world;
    float singleTimer = 0;
    float eventTimer = 0;
    float calm = 0;
};

} // namespace Orvex::Game
