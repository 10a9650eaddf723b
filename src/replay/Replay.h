#pragma once
// A recorded game: what the world consumed, and how it ended.
//
// File layout, little-endian: the 8-byte magic "ORVXRPLY", u16 format version,
// u16 switches, u32 simulation version, u32 world Rng state at the start, u32
// frame count, i64 final score, u64 final StateHash, u32 packed size, u32 raw
// size, u32 CRC-32 of the 48 bytes before it; then a zlib stream of the frames.
// Each frame is one flag byte (bit 0 dt, 1 Move.x, 2 Move.y, 3 Aim.x, 4 Aim.y
// changed; bit 5 Bomb) followed, for each changed value, by a LEB128 varint of
// its float bits XOR the previous value's: lossless, so live play and its
// replay are the same game, and small, as inputs repeat from frame to frame.
//
// Policy: any bytes are safe to decode. Sizes are checked before anything is
// allocated, and nothing grows past the limits below.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Crc32.h"
#include "game/Controls.h"
#include "platform/Platform.h"

namespace Orvex::Replay {

/// Changes whenever the rules or the maths change what a recorded input does.
inline constexpr uint32_t SimulationVersion = 1;
inline constexpr uint16_t FormatVersion = 1;
inline constexpr size_t HeaderBytes = 52;
/// Four hours at 144 frames per second.
inline constexpr uint32_t MaxFrames = 144 * 60 * 60 * 4;
/// The most a frame can take: the flag byte and five 5-byte varints.
inline constexpr size_t MaxFrameBytes = 26;
/// Longest frame step a game takes (the application caps dt there), seconds.
inline constexpr float MaxDt = 0.05f;
/// Largest input component a replay may hold; live inputs stay within about 1.
inline constexpr float MaxInput = 16.0f;
/// No replay file is read past this.
inline constexpr size_t MaxFileBytes = 32u << 20;

/// What the launch address asked of a game (`debug=late`, `debug=enemies`, `debug=lastlife`).
struct Switches {
    bool Late = false;
    bool Enemies = false;
    bool LastLife = false;
    bool operator==(const Switches&) const = default;
};

/// One World::Update call.
struct Frame {
    float Dt = 0;
    Game::Controls Input;
};

struct Header {
    uint32_t Simulation = SimulationVersion;
    Replay::Switches Switches;
    uint32_t StartRng = 0; ///< the world's Rng state just before StartGame
    uint32_t Frames = 0;
    int64_t Score = 0;
    uint64_t Hash = 0;     ///< World::StateHash after the last frame
};

struct Recording {
    Replay::Header Header;
    std::vector<Frame> Frames;
    bool EndedEarly = false; ///< the file held fewer frames than its header counts
};

enum class Error {
    None,
    NotAReplay,      ///< wrong magic, too short or too large to be one
    NewerFormat,     ///< made by a later version of the game
    OtherSimulation, ///< a game of other rules: the header is read, the frames are not
    Damaged,         ///< header checksum, stream or frames do not hold together
};

struct Decoded {
    Replay::Error Error = Error::None;
    std::string Message; ///< for people; empty when Error is None
    Recording Replay;    ///< the header is valid for None and OtherSimulation
};

/// The whole file: header and compressed frames.
std::vector<uint8_t> Encode(const Header& header, std::span<const Frame> frames, const Platform::ICodec& codec);
/// Reads a file made by Encode. A header counting more frames than the stream holds gives the
/// frames there are and EndedEarly; frames past the count are ignored.
Decoded Decode(std::span<const uint8_t> file, const Platform::ICodec& codec);
/// Only the header; Error is None, NotAReplay, NewerFormat, OtherSimulation or Damaged.
Decoded DecodeHeader(std::span<const uint8_t> file);

/// The frames alone, uncompressed (for measurements).
std::vector<uint8_t> EncodeFrames(std::span<const Frame> frames);
/// The header's seal.
using Core::Crc32;

} // namespace Orvex::Replay
