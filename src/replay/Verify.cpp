/*
 * Feeds a recording's frames to a newly built world and compares the frame count, score and state
 * hash it ends with against the header.
 */
#include "replay/Verify.h"

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/World.h"
#include "replay/GameSetup.h"

namespace Orvex::Replay {

Outcome Play(const Recording& replay) {
    Core::Rng sparkRng(1);
    Game::Particles sparks(64, sparkRng);
    Game::World world(1, nullptr, &sparks);
    StartGame(world, replay.Header.StartRng, replay.Header.Switches);
    Outcome o;
    for (const Frame& f : replay.Frames) {
        // Frames past the header's count would change the score and hash, so they are not played.
        if (o.Frames >= replay.Header.Frames) break;
        world.Update(f.Dt, f.Input);
        ++o.Frames;
    }
    o.Score = world.Score;
    o.Hash = world.StateHash();
    o.Matches = o.Frames == replay.Header.Frames && o.Score == replay.Header.Score && o.Hash == replay.Header.Hash;
    return o;
}

} // namespace Orvex::Replay
