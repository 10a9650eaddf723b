#pragma once
// Plays a recording without a window, sound or spring grid, as fast as it can.

#include <cstdint>

#include "replay/Replay.h"

namespace Orvex::Replay {

struct Outcome {
    uint32_t Frames = 0; ///< frames played
    int64_t Score = 0;
    uint64_t Hash = 0;   ///< World::StateHash after the last frame played
    /// Played every recorded frame and ended with the recorded score and StateHash.
    bool Matches = false;
};

/// The world draws for sparks only when it has a pool, so the game is played with one (a small
/// pool: which sparks live never feeds back into the game).
Outcome Play(const Recording& replay);

} // namespace Orvex::Replay
