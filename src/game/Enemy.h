#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/Vector.h"
#include "game/EnemyKind.h"

namespace Orvex::Game {

/// One enemy. Objects are recycled through the world's pool, so every field is set again by World::Spawn.
/// One cache line: the world keeps its objects side by side, and every step reads most of the line.
class alignas(64) Enemy {
public:
    /// Body points of a snake.
    static constexpr int TailLength = 22;
    using Body = std::array<Core::Vector2, TailLength>;

    EnemyKind Kind = EnemyKind::Wanderer;
    Core::Vector2 Pos;       ///< centre, arena units
    Core::Vector2 Vel;       ///< units per second
    float Angle = 0;         ///< orientation in radians (the heading for some kinds)
    float Radius = 0;        ///< collision radius; a black hole grows
    float SpawnLeft = 0;     ///< seconds of spawn-in left; no motion, collision or separation while > 0
    float Age = 0;           ///< seconds since the spawn, spawn-in included
    float Phase = 0;         ///< random offset in [0, 100) for noise and wave motion
    int Hp = 0;              ///< hit points; only black holes take more than one hit
    bool Dead = false;       ///< killed or swallowed; skipped by every step, removed at the end of the frame
    bool Active = false;     ///< black holes: woken by the first hit; only then pulls, swallows and hums
    int Absorbed = 0;        ///< black holes: enemies swallowed
    float HitFlash = 0;      ///< seconds of hit flash left (black holes)
    /// Snake body, the point next to the head first, in storage the world owns (copies of an Enemy
    /// share it); null until the object first serves as a snake, then kept (and ignored) through
    /// later lives as other kinds.
    Body* Tail = nullptr;

    /// True while the spawn-in runs (SpawnLeft > 0).
    bool Spawning() const { return SpawnLeft > 0; }

    /// Collision radius at spawn for a kind (its EnemyKinds row); 1.0 for a value outside the ten kinds.
    static float RadiusFor(EnemyKind k);
    /// Hit points at spawn (18 for a black hole); 1 for a value outside the ten kinds.
    static int HpFor(EnemyKind k);
};
static_assert(sizeof(Enemy) == 64, "an enemy is one cache line");

/// Starts loading the enemy `ahead` places after `i` in `list` into the cache, if there is one. Enemy
/// objects lie scattered in memory, so walks that do some work per enemy fetch the next ones meanwhile;
/// the less work per enemy, the farther ahead a walk needs to fetch.
inline void FetchAhead(std::span<Enemy* const> list, size_t i, size_t ahead = 4) {
    if (i + ahead < list.size()) __builtin_prefetch(list[i + ahead]);
}

} // namespace Orvex::Game
