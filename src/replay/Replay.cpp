/*
 * Turns a recorded game into a file and back. Encoding writes a fixed little-endian header, closed
 * by a checksum, and then the compressed frames, in which each frame holds only the floats that
 * changed. Decoding checks the header before it unpacks anything, then rebuilds the frames by
 * applying the changes in order. Both directions must start from all-zero floats and keep the same
 * field order and offsets, or the frames come out wrong.
 */
#include "replay/Replay.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Orvex::Replay {

namespace {

constexpr std::array<uint8_t, 8> Magic{'O', 'R', 'V', 'X', 'R', 'P', 'L', 'Y'};
// These bit values are stored in files, so changing one alters the meaning of existing replays.
constexpr uint16_t SwitchLate = 1, SwitchEnemies = 2, SwitchLastLife = 4;

void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t Get(std::span<const uint8_t> in, size_t at, int bytes) {
    uint64_t v = 0;
    // The byte is widened to 64 bits before the shift, which reaches 56 for an eight-byte field.
    // The caller must make sure the bytes exist.
    for (int i = 0; i < bytes; ++i) v |= uint64_t{in[at + static_cast<size_t>(i)]} << (8 * i);
    return v;
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. A
// full 32-bit value takes five bytes.
void PutVarint(std::vector<uint8_t>& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

bool GetVarint(std::span<const uint8_t> in, size_t& at, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= in.size()) return false;
        const uint8_t b = in[at++];
        // The fifth byte can add only bits 28 to 31, so anything above 0x0F, a continuation bit
        // included, is refused.
        if (shift == 28 && b > 0x0F) return false; // past 32 bits
        v |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

// memcpy rather than std::bit_cast, which the web build's C++ library lacks.
uint32_t ToBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

/// The five floats of a frame, in flag-bit order.
std::array<uint32_t, 5> Bits(const Frame& f) {
    return {ToBits(f.Dt), ToBits(f.Input.Move.x),
            ToBits(f.Input.Move.y), ToBits(f.Input.Aim.x),
            ToBits(f.Input.Aim.y)};
}

// The inverse of Bits: the index order here must match it.
Frame FrameFrom(const std::array<uint32_t, 5>& b, bool bomb) {
    Frame f;
    f.Dt = FromBits(b[0]);
    f.Input.Move = {FromBits(b[1]), FromBits(b[2])};
    f.Input.Aim = {FromBits(b[3]), FromBits(b[4])};
    f.Input.Bomb = bomb;
    return f;
}

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; } // false for NaN

// Live play caps dt and builds inputs of length about 1; anything else is not a recording,
// and could push the world into states it never meets (NaN positions, endless catch-up loops).
bool Plausible(const Frame& f) {
    return Within(f.Dt, 0, MaxDt) && Within(f.Input.Move.x, -MaxInput, MaxInput) &&
           Within(f.Input.Move.y, -MaxInput, MaxInput) && Within(f.Input.Aim.x, -MaxInput, MaxInput) &&
           Within(f.Input.Aim.y, -MaxInput, MaxInput);
}

Decoded Fail(Error e, std::string message) {
    Decoded d;
    d.Error = e;
    d.Message = std::move(message);
    return d;
}

} // namespace

// Each frame is a flag byte followed by one varint per changed float. Bits 0 to 4 mark the changed
// floats and bit 5 holds the bomb button itself, not a change, so a frame equal to the one before
// it without a bomb is a single zero byte.
std::vector<uint8_t> EncodeFrames(std::span<const Frame> frames) {
    std::vector<uint8_t> out;
    out.reserve(frames.size() * 3);
    std::array<uint32_t, 5> last{};
    for (const Frame& f : frames) {
        const std::array<uint32_t, 5> now = Bits(f);
        uint8_t flags = f.Input.Bomb ? 0x20 : 0;
        for (size_t i = 0; i < 5; ++i)
            if (now[i] != last[i]) flags |= static_cast<uint8_t>(1u << i);
        out.push_back(flags);
        for (size_t i = 0; i < 5; ++i)
            if (now[i] != last[i]) PutVarint(out, now[i] ^ last[i]);
        last = now;
    }
    return out;
}

std::vector<uint8_t> Encode(const Header& h, std::span<const Frame> frames, const Platform::ICodec& codec) {
    const std::vector<uint8_t> raw = EncodeFrames(frames);
    const std::vector<uint8_t> packed = codec.Compress(raw);
    std::vector<uint8_t> out(Magic.begin(), Magic.end());
    out.reserve(HeaderBytes + packed.size());
    Put(out, FormatVersion, 2);
    Put(out,
        (h.Switches.Late ? SwitchLate : 0) | (h.Switches.Enemies ? SwitchEnemies : 0) |
            (h.Switches.LastLife ? SwitchLastLife : 0),
        2);
    Put(out, h.Simulation, 4);
    Put(out, h.StartRng, 4);
    // The count comes from the frames passed in, not from h.Frames.
    Put(out, static_cast<uint32_t>(frames.size()), 4);
    Put(out, static_cast<uint64_t>(h.Score), 8);
    Put(out, h.Hash, 8);
    Put(out, packed.size(), 4);
    Put(out, raw.size(), 4);
    // The checksum is taken before its own bytes are appended, so it covers exactly the 48 bytes
    // written so far.
    Put(out, Crc32(out), 4);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// The size test comes first because the reads below use fixed offsets, and the checksum comes
// before the fields so that damage is reported as such.
Decoded DecodeHeader(std::span<const uint8_t> file) {
    if (file.size() < HeaderBytes || !std::equal(Magic.begin(), Magic.end(), file.begin()))
        return Fail(Error::NotAReplay, "not a replay file");
    if (file.size() > MaxFileBytes) return Fail(Error::NotAReplay, "too large to be a replay file");
    if (Get(file, 48, 4) != Crc32(file.first(48))) return Fail(Error::Damaged, "the replay's header is damaged");
    if (Get(file, 8, 2) != FormatVersion) return Fail(Error::NewerFormat, "the replay was made by another version of the game");
    const uint64_t switches = Get(file, 10, 2);
    const uint64_t frames = Get(file, 20, 4);
    const uint64_t packed = Get(file, 40, 4);
    const uint64_t raw = Get(file, 44, 4);
    // Unknown switch bits are refused, and the raw size is bounded by the frame count, which
    // limits what Decode asks the codec to unpack. The packed size must account for every byte
    // after the header.
    if ((switches & ~uint64_t{SwitchLate | SwitchEnemies | SwitchLastLife}) != 0 || frames > MaxFrames ||
        raw > frames * MaxFrameBytes || packed != file.size() - HeaderBytes)
        return Fail(Error::Damaged, "the replay's header does not hold together");
    Decoded d;
    Header& h = d.Replay.Header;
    h.Switches = {(switches & SwitchLate) != 0, (switches & SwitchEnemies) != 0, (switches & SwitchLastLife) != 0};
    h.Simulation = static_cast<uint32_t>(Get(file, 12, 4));
    h.StartRng = static_cast<uint32_t>(Get(file, 16, 4));
    h.Frames = static_cast<uint32_t>(frames);
    h.Score = static_cast<int64_t>(Get(file, 24, 8));
    h.Hash = Get(file, 32, 8);
    // Unlike the failures above, this one returns the filled header along with the error, so a
    // caller can still read the score and seed.
    if (h.Simulation != SimulationVersion) {
        d.Error = Error::OtherSimulation;
        d.Message = "the replay was recorded under other game rules (simulation " + std::to_string(h.Simulation) +
                    ", this game plays " + std::to_string(SimulationVersion) + ")";
    }
    return d;
}

Decoded Decode(std::span<const uint8_t> file, const Platform::ICodec& codec) {
    Decoded d = DecodeHeader(file);
    if (d.Error != Error::None) return d;
    Header& h = d.Replay.Header;
    const size_t rawSize = static_cast<size_t>(Get(file, 44, 4));
    auto raw = codec.Decompress(file.subspan(HeaderBytes), rawSize);
    if (!raw || raw->size() != rawSize) return Fail(Error::Damaged, "the replay's frames are damaged");

    std::vector<Frame>& frames = d.Replay.Frames;
    frames.reserve(std::min<size_t>(h.Frames, rawSize)); // every frame takes a byte at least
    // Starts at zero like last in EncodeFrames, and carries the unchanged floats from frame to
    // frame.
    std::array<uint32_t, 5> bits{};
    size_t at = 0;
    while (frames.size() < h.Frames && at < raw->size()) {
        const uint8_t flags = (*raw)[at++];
        // The encoder uses only bits 0 to 5, so a set bit 6 or 7 means the data is not a frame.
        if (flags & 0xC0) return Fail(Error::Damaged, "the replay's frames are damaged");
        for (size_t i = 0; i < 5; ++i) {
            if (!(flags & (1u << i))) continue;
            uint32_t x = 0;
            // A frame cut off at the end of the stream: the replay ends before it.
            if (!GetVarint(*raw, at, x)) return Fail(Error::Damaged, "the replay's frames are damaged");
            // XOR with the previous bits undoes the encoder's XOR and restores the exact float.
            bits[i] ^= x;
        }
        const Frame f = FrameFrom(bits, (flags & 0x20) != 0);
        if (!Plausible(f)) return Fail(Error::Damaged, "the replay holds inputs no game can have");
        frames.push_back(f);
    }
    // True when the data runs out between two frames before the promised count: the frames read so
    // far are kept and no error is set.
    d.Replay.EndedEarly = frames.size() < h.Frames;
    return d;
}

} // namespace Orvex::Replay
