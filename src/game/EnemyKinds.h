#pragma once
// Every fact about an enemy kind that is a number or a name, one row per kind. The simulation,
// the director, the palette and the renderer all read these rows; what a kind does each step
// lives in its update function (WorldEnemies.cpp) and how it looks in its drawing function
// (WorldRenderer.cpp). Adding a kind: a value in EnemyKind, a row here, an update and a drawing.
//
// The values are part of every game: changing one changes the pinned state hash.

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "core/Color.h"
#include "game/EnemyKind.h"
#include "game/Palette.h"
#include "game/Sfx.h"

namespace Orvex::Game {

/// One kind's constants.
struct EnemyInfo {
    EnemyKind Kind = EnemyKind::Wanderer; ///< the row's own kind: rows are in EnemyKind order
    const char* Name = "";
    float Radius = 1;        ///< collision radius at spawn, arena units
    int Hp = 1;              ///< hit points at spawn
    int Points = 0;          ///< base points of a kill, before the multiplier
    float SpawnSeconds = 0;  ///< spawn-in of the kind's usual spawn (directed, or as offspring)
    float SpawnDrift = 0;    ///< speed of the random drift given at spawn (units/s); 0 for none
    /// Director time (s) from which the director may pick the kind; the largest float if never.
    float UnlockTime = std::numeric_limits<float>::max();
    /// Pick weight at director time t >= UnlockTime; null for kinds never picked.
    float (*Weight)(float t) = nullptr;
    std::optional<Sfx> SpawnSound = std::nullopt; ///< raised when the director spawns the kind
    /// Most of the kind alive for the director's single spawns (0: no limit); past it they pick `OverCap`.
    int SingleCap = 0;
    EnemyKind OverCap = EnemyKind::Wanderer;
    float Blast = 1; ///< size of its death explosion; above 1 it is a big one with its own sound
    Core::Color Color{1, 1, 1, 1};                ///< body colour (a snake's head)
    float Accel = 0;    ///< steering towards the ship, units/s²
    float TopSpeed = 0; ///< units/s: the limit of a steering kind, the cruise of the others
    float Turn = 0;     ///< turn rate of its heading (rad/s), or its spin for kinds that only spin
};

/// Seconds of spawn-in for every enemy the director places.
inline constexpr float DirectedSpawnSeconds = 0.9f;

/// The rows, indexed by EnemyKind.
inline constexpr std::array<EnemyInfo, EnemyKindCount> EnemyKinds{{
    {.Kind = EnemyKind::Wanderer, .Name = "Wanderer", .Radius = 1.15f, .Points = 25,
     .SpawnSeconds = DirectedSpawnSeconds, .SpawnDrift = 4,
     .UnlockTime = 0, .Weight = [](float t) { return 10.0f - 7.0f * std::clamp(t / 120.0f, 0.0f, 1.0f); },
     .SpawnSound = Sfx::SpawnWanderer, .Color = Palette::Wanderer, .TopSpeed = 6.5f, .Turn = -5.0f},
    // Grunts speed up with play time, from 10.5 (see World::UpdateGrunt).
    {.Kind = EnemyKind::Grunt, .Name = "Grunt", .Radius = 1.05f, .Points = 50,
     .SpawnSeconds = DirectedSpawnSeconds,
     .UnlockTime = 5, .Weight = [](float) { return 8.0f; },
     .SpawnSound = Sfx::SpawnGrunt, .Color = Palette::Grunt, .Accel = 26, .TopSpeed = 10.5f},
    {.Kind = EnemyKind::Weaver, .Name = "Weaver", .Radius = 1.05f, .Points = 100,
     .SpawnSeconds = DirectedSpawnSeconds,
     .UnlockTime = 28, .Weight = [](float t) { return std::min(2.0f + (t - 28.0f) / 15.0f, 6.0f); },
     .SpawnSound = Sfx::SpawnWeaver, .Color = Palette::Weaver, .Accel = 30, .TopSpeed = 12, .Turn = 1.5f},
    {.Kind = EnemyKind::Square, .Name = "Square", .Radius = 1.25f, .Points = 100,
     .SpawnSeconds = DirectedSpawnSeconds,
     .UnlockTime = 45, .Weight = [](float t) { return std::min(1.5f + (t - 45.0f) / 20.0f, 4.0f); },
     .SpawnSound = Sfx::SpawnSquare, .Color = Palette::Square, .Accel = 9, .TopSpeed = 7, .Turn = 2.2f},
    // Only ever a piece of a shot square.
    {.Kind = EnemyKind::MiniSquare, .Name = "MiniSquare", .Radius = 0.7f, .Points = 50,
     .SpawnSeconds = 0.25f, .SpawnDrift = 4,
     .Color = Palette::Square, .Accel = 40, .TopSpeed = 12, .Turn = 6.0f},
    {.Kind = EnemyKind::Snake, .Name = "Snake", .Radius = 0.85f, .Points = 150,
     .SpawnSeconds = DirectedSpawnSeconds,
     .UnlockTime = 85, .Weight = [](float) { return 1.4f; },
     .SpawnSound = Sfx::SpawnSnake, .SingleCap = 6, .OverCap = EnemyKind::Grunt,
     .Color = Palette::SnakeHead, .TopSpeed = 10, .Turn = 2.8f},
    // Accel is the creep of a sleeping hole; a kill adds 50 points per enemy swallowed.
    {.Kind = EnemyKind::BlackHole, .Name = "BlackHole", .Radius = 1.7f, .Hp = 18, .Points = 150,
     .SpawnSeconds = DirectedSpawnSeconds,
     .UnlockTime = 65, .Weight = [](float) { return 0.7f; },
     .SpawnSound = Sfx::SpawnBlackHole, .SingleCap = 4, .OverCap = EnemyKind::Weaver, .Blast = 2.5f,
     .Color = Palette::BlackHole, .Accel = 1.2f},
    {.Kind = EnemyKind::Repulsar, .Name = "Repulsar", .Radius = 1.2f, .Points = 150,
     .SpawnSeconds = DirectedSpawnSeconds,
     .UnlockTime = 105, .Weight = [](float) { return 1.6f; },
     .SpawnSound = Sfx::SpawnRepulsar, .Color = Palette::Repulsar, .TopSpeed = 7.5f, .Turn = 2.2f},
    {.Kind = EnemyKind::Mayfly, .Name = "Mayfly", .Radius = 0.6f, .Points = 50,
     .SpawnSeconds = DirectedSpawnSeconds, .SpawnDrift = 4,
     .UnlockTime = 125, .Weight = [](float) { return 0.8f; },
     .SpawnSound = Sfx::SpawnMayfly, .Color = Palette::Mayfly, .TopSpeed = 11},
    // Only ever thrown out by a black hole that swallowed too much.
    {.Kind = EnemyKind::Proto, .Name = "Proto", .Radius = 0.5f, .Points = 50,
     .SpawnSeconds = 0.15f,
     .Color = Palette::Proto, .Accel = 40, .TopSpeed = 17},
}};

constexpr bool RowsInKindOrder() {
    for (size_t i = 0; i < EnemyKinds.size(); ++i)
        if (static_cast<size_t>(EnemyKinds[i].Kind) != i) return false;
    return true;
}
static_assert(RowsInKindOrder(), "one row per kind, in EnemyKind order");

/// The row of a kind; null for a value outside the kinds.
constexpr const EnemyInfo* FindKind(EnemyKind k) {
    const auto i = static_cast<int>(k);
    return i >= 0 && i < EnemyKindCount ? &EnemyKinds[static_cast<size_t>(i)] : nullptr;
}

/// The row of a kind, which must be one of the kinds.
constexpr const EnemyInfo& KindInfo(EnemyKind k) { return EnemyKinds[static_cast<size_t>(k)]; }

} // namespace Orvex::Game
