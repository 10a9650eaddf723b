// The replay file: lossless round trip, and a clear refusal of everything else.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <cmath>
#include <limits>

#include "platform/codec/Deflate.h"
#include "replay/Replay.h"

using namespace Orvex;
using namespace Orvex::Replay;

namespace {

const Platform::Codec::PortableCodec codec;

// Frames chosen to expose a lossy format: a first step of zero, steps differing by about a
// millionth of a second, negative zero and the smallest denormal. Bomb is set on frames 3, 503,
// 1003 and so on. The values depend on the index alone, so two calls agree.
std::vector<Frame> SomeFrames(int n) {
    std::vector<Frame> frames;
    for (int i = 0; i < n; ++i) {
        Frame f;
        f.Dt = i == 0 ? 0.0f : 1.0f / 60 + static_cast<float>(i % 7) * 1e-6f;
        f.Input.Move = {i % 90 < 45 ? 0.70710677f : -0.0f, i % 200 < 20 ? 1.0f : 0.0f};
        f.Input.Aim = {std::cos(static_cast<float>(i) * 0.01f), std::numeric_limits<float>::denorm_min()};
        f.Input.Bomb = i % 500 == 3;
        frames.push_back(f);
    }
    return frames;
}

// Gives the fields distinct, recognisable values, so that a mixed-up or truncated field shows in
// the round trip. The frame count is whatever the caller claims.
Header SomeHeader(uint32_t frames) {
    Header h;
    h.Switches = {true, false, true};
    h.StartRng = 0xDEADBEEF;
    h.Frames = frames;
    h.Score = 1234567;
    h.Hash = 0x0123456789ABCDEFull;
    return h;
}

// Rewrites a header field and its checksum, as a hostile or other-version file would have it.
void Patch(std::vector<uint8_t>& file, size_t at, uint64_t v, int bytes) {
    // Writes v with the low byte first: 900 in 4 bytes becomes 84 03 00 00 in hex. The checksum is
    // computed afterwards over bytes 0 to 47 and stored at 48 to 51, so Decode gets past it and
    // has to judge the field itself.
    for (int i = 0; i < bytes; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    const uint32_t crc = Crc32(std::span(file).first(48));
    for (int i = 0; i < 4; ++i) file[48 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

// Compares representations because == calls 0.0 and -0.0 equal and would miss a lost sign.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

} // namespace

TEST(ReplayFormat, RoundTripsEveryBit) {
    const std::vector<Frame> frames = SomeFrames(3000);
    const std::vector<uint8_t> file = Encode(SomeHeader(3000), frames, codec);
    Decoded d = Decode(file, codec);
    ASSERT_EQ(d.Error, Error::None) << d.Message;
    EXPECT_FALSE(d.Replay.EndedEarly);
    const Header& h = d.Replay.Header;
    EXPECT_EQ(h.Simulation, SimulationVersion);
    EXPECT_EQ(h.Switches, (Switches{true, false, true}));
    EXPECT_EQ(h.StartRng, 0xDEADBEEFu);
    EXPECT_EQ(h.Frames, 3000u);
    EXPECT_EQ(h.Score, 1234567);
    EXPECT_EQ(h.Hash, 0x0123456789ABCDEFull);
    // Stops before the loop below indexes the decoded frames by the original count.
    ASSERT_EQ(d.Replay.Frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& a = frames[i];
        const Frame& b = d.Replay.Frames[i];
        ASSERT_TRUE(SameBits(a.Dt, b.Dt) && SameBits(a.Input.Move.x, b.Input.Move.x) &&
                    SameBits(a.Input.Move.y, b.Input.Move.y) && SameBits(a.Input.Aim.x, b.Input.Aim.x) &&
                    SameBits(a.Input.Aim.y, b.Input.Aim.y) && a.Input.Bomb == b.Input.Bomb)
            << "frame " << i;
    }
}

TEST(ReplayFormat, RefusesWhatIsNotAPlayableReplay) {
    const std::vector<uint8_t> good = Encode(SomeHeader(600), SomeFrames(600), codec);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        Error want;
    };
    // Unlike flipped below, this leaves a matching header checksum. The two together separate
    // errors found by a checksum from those found by checking a field's value.
    auto patched = [&](size_t at, uint64_t v, int bytes) {
        std::vector<uint8_t> f = good;
        Patch(f, at, v, bytes);
        return f;
    };
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> f = good;
        f[at] ^= 0x40;
        return f;
    };
    // As long as a real file, so its content and not its length must get it refused.
    std::vector<uint8_t> text(good.size(), 'x');
    // Field offsets used here: 8 format version, 10 switches, 12 simulation version, 20 frame
    // count, 44 raw size. The 40-byte cut ends before the header checksum at 48. One raw size is a
    // single byte more than 600 frames may take; the other, 1000, is within that limit but
    // disagrees with the stream.
    const Case cases[] = {
        {"empty", {}, Error::NotAReplay},
        {"text", text, Error::NotAReplay},
        {"header only, cut", std::vector<uint8_t>(good.begin(), good.begin() + 40), Error::NotAReplay},
        {"cut in the frames", std::vector<uint8_t>(good.begin(), good.end() - 9), Error::Damaged},
        {"header bit flipped", flipped(30), Error::Damaged},
        {"frame stream bit flipped", flipped(good.size() - 20), Error::Damaged},
        {"newer format", patched(8, FormatVersion + 1, 2), Error::NewerFormat},
        {"other rules", patched(12, SimulationVersion + 1, 4), Error::OtherSimulation},
        {"unknown switch", patched(10, 8, 2), Error::Damaged},
        {"absurd frame count", patched(20, 0xFFFFFFFFu, 4), Error::Damaged},
        {"raw size beyond its frames", patched(44, 600u * MaxFrameBytes + 1, 4), Error::Damaged},
        {"raw size other than the stream's", patched(44, 1000, 4), Error::Damaged},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.file, codec);
        EXPECT_EQ(d.Error, c.want) << c.what;
        EXPECT_FALSE(d.Message.empty()) << c.what;
        // A refused file must hand over no frames, so a caller cannot play part of it.
        EXPECT_TRUE(d.Replay.Frames.empty()) << c.what;
    }
    // Another version's header is still read, so the screen can say what it is.
    Decoded other = Decode(patched(12, SimulationVersion + 1, 4), codec);
    EXPECT_EQ(other.Replay.Header.Score, 1234567);
}

TEST(ReplayFormat, FramesRunningOutEndEarlyAndExtraFramesAreCut) {
    std::vector<uint8_t> file = Encode(SomeHeader(600), SomeFrames(600), codec);
    // The stream still holds 600 frames, so 300 of the claimed 900 are missing. That is not an
    // error: the 600 are kept and EndedEarly is set.
    Patch(file, 20, 900, 4); // claims more frames than the stream holds
    Decoded more = Decode(file, codec);
    ASSERT_EQ(more.Error, Error::None) << more.Message;
    EXPECT_TRUE(more.Replay.EndedEarly);
    EXPECT_EQ(more.Replay.Frames.size(), 600u);

    // Overwrites the earlier claim in the same file. Now the header's count wins: the first 250
    // frames are kept, and the replay does not count as ended early.
    Patch(file, 20, 250, 4); // claims fewer
    Decoded fewer = Decode(file, codec);
    ASSERT_EQ(fewer.Error, Error::None) << fewer.Message;
    EXPECT_FALSE(fewer.Replay.EndedEarly);
    EXPECT_EQ(fewer.Replay.Frames.size(), 250u);
}

TEST(ReplayFormat, InputsNoGameCanHaveAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In turn: a step that is not a number, one that is too long, a negative one, a move that is
    // not a number, and an aim far out of range.
    for (Frame bad : {Frame{nan, {}}, Frame{0.5f, {}}, Frame{-0.01f, {}}, Frame{0.01f, {{nan, 0}, {}, false}},
                      Frame{0.01f, {{0, 0}, {1e30f, 0}, false}}}) {
        std::vector<Frame> frames = SomeFrames(10);
        frames.push_back(bad);
        // The header claims 11 frames, matching the 10 good ones plus the bad one, so the refusal
        // comes from the value and not from the count. Encode accepts the frame; Decode is what
        // rejects it.
        Decoded d = Decode(Encode(SomeHeader(11), frames, codec), codec);
        EXPECT_EQ(d.Error, Error::Damaged);
    }
}

TEST(ReplayFormat, TheSimulationVersionMovesWithThePinnedGame) {
    // The determinism test pins the scripted game's hash; when a change re-pins it, old replays
    // play a different game, so SimulationVersion must change with it (and this table grow).
    struct Pin {
        // The hash is kept as text, suffix included, because it is searched for in the other
        // test's source and not compared as a number.
        uint32_t version;
        const char* hash;
    };
    constexpr Pin pins[] = {{1, "3229642706709437046ull"}};
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/game/DeterminismTest.cpp");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, and is reported here instead of as a changed
    // hash.
    ASSERT_FALSE(source.empty());
    // The last row is the current one, so new pins go at the end. Changing SimulationVersion
    // without adding a row fails the first check below; re-pinning the game without one fails the
    // second.
    const Pin& now = pins[std::size(pins) - 1];
    EXPECT_EQ(now.version, SimulationVersion);
    EXPECT_NE(source.find(now.hash), std::string::npos)
        << "tests/game/DeterminismTest.cpp pins another hash: bump Replay::SimulationVersion";
}
