#pragma once
// Records one game as it is played: the start, then every World::Update call.
//
// Policy: Add allocates nothing until a game outlasts the reserve (30 minutes
// at 60 frames per second), and then only by doubling, so at most a few times
// in a game of hours. Frames past MaxFrames are dropped and the recording is
// then marked Overflowed: it is not kept.

#include <cstdint>
#include <span>
#include <vector>

#include "replay/Replay.h"

namespace Orvex::Replay {

class Recorder {
public:
    static constexpr size_t ReserveFrames = 60 * 60 * 30;

    Recorder() { frames.reserve(ReserveFrames); }

    /// Starts a recording; `startRng` is the world's Rng state just before StartGame.
    void Begin(uint32_t startRng, Switches switches);
    /// One World::Update call, with exactly the values passed to it.
    void Add(float dt, const Game::Controls& input) {
        if (frames.size() >= MaxFrames) {
            overflowed = true;
            return;
        }
        frames.push_back({dt, input});
    }
    /// Seals the recording with the world's score and StateHash after the last frame.
    void Finish(int64_t score, uint64_t hash);

    bool Recording() const { return recording; }
    bool Overflowed() const { return overflowed; }
    const Replay::Header& Header() const { return header; }
    std::span<const Frame> Frames() const { return frames; }
    /// The sealed recording as a file.
    std::vector<uint8_t> Encode(const Platform::ICodec& codec) const;

private:
    Replay::Header header;
    std::vector<Frame> frames;
    bool recording = false;
    bool overflowed = false;
};

} // namespace Orvex::Replay
