/*
 * Keeps the header and frames of one game between Begin and Finish, then hands both to the file
 * encoder.
 */
#include "replay/Recorder.h"

namespace Orvex::Replay {

void Recorder::Begin(uint32_t startRng, Switches switches) {
    header = {};
    header.StartRng = startRng;
    header.Switches = switches;
    frames.clear(); // keeps the capacity
    recording = true;
    overflowed = false;
}

void Recorder::Finish(int64_t score, uint64_t hash) {
    header.Frames = static_cast<uint32_t>(frames.size());
    header.Score = score;
    header.Hash = hash;
    recording = false;
}

// Call after Finish, since until then score and hash hold Begin's reset values.
std::vector<uint8_t> Recorder::Encode(const Platform::ICodec& codec) const {
    return Replay::Encode(header, frames, codec);
}

} // namespace Orvex::Replay
