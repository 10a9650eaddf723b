#pragma once

#include <cstdint>

namespace Orvex::Game {

/// Sound-worthy events raised by the world and its director; values are stable (audio tables index by them).
enum class Sfx : int32_t {
    Fire = 0,
    EnemyDie,
    BigExplode,
    PlayerDie,
    Bomb,
    ExtraLife,
    ExtraBomb,
    Multiplier,
    SpawnWanderer,
    SpawnGrunt,
    SpawnWeaver,
    SpawnSquare,
    SpawnSnake,
    SpawnBlackHole,
    SpawnRepulsar,
    SpawnMayfly,
    BlackHoleHit,
    BlackHoleActivate,
    Deflect,
    Respawn,
    GameStart,
    GameOver,
};

/// Number of distinct sound events (values 0 .. SfxCount-1).
inline constexpr int SfxCount = 22;

/// Name of an event ("Fire", "EnemyDie", ...); "" for a value outside the enumeration.
inline const char* SfxName(Sfx s) {
    static constexpr const char* names[SfxCount] = {
        "Fire",          "EnemyDie",       "BigExplode",   "PlayerDie",      "Bomb",
        "ExtraLife",     "ExtraBomb",      "Multiplier",   "SpawnWanderer",  "SpawnGrunt",
        "SpawnWeaver",   "SpawnSquare",    "SpawnSnake",   "SpawnBlackHole", "SpawnRepulsar",
        "SpawnMayfly",   "BlackHoleHit",   "BlackHoleActivate", "Deflect",   "Respawn",
        "GameStart",     "GameOver",
    };
    const auto i = static_cast<int32_t>(s);
    return (i >= 0 && i < SfxCount) ? names[i] : "";
}

} // namespace Orvex::Game
