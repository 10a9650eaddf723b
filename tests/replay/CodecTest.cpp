// The portable codec and zlib read each other's streams; damaged streams are refused.
#include <gtest/gtest.h>

#include <string>

#include "core/Rng.h"
#include "platform/codec/Deflate.h"
#include "platform/codec/ZlibCodec.h"
#include "platform/web/WebBlobStore.h"

using namespace Orvex;
using Platform::Codec::PortableCodec;
using Platform::Codec::ZlibCodec;

namespace {

// Builds repeatable test bytes, since the generator's seed is fixed: random bytes for "noise",
// 300-byte stretches of 0, 1 and 2 in rotation for "runs", and for other names a repeated phrase
// with the low bit flipped in about one byte in twenty. The phrase has 24 characters, so i % 24
// stays short of its terminator.
std::vector<uint8_t> Sample(const std::string& kind, size_t n) {
    std::vector<uint8_t> v(n);
    Core::Rng rng(7);
    for (size_t i = 0; i < n; ++i) {
        if (kind == "noise") v[i] = static_cast<uint8_t>(rng.NextUInt());
        else if (kind == "runs") v[i] = static_cast<uint8_t>((i / 300) % 3);
        else v[i] = static_cast<uint8_t>("frame data, frame data, "[i % 24] ^ (rng.Chance(0.05f) ? 1 : 0));
    }
    return v;
}

} // namespace

TEST(Codec, PortableAndZlibReadEachOther) {
    const PortableCodec portable;
    const ZlibCodec zlib;
    for (const std::string kind : {"noise", "runs", "text"}) {
        // 0 to 3 straddle the shortest match Deflate can encode, 3 bytes. The two largest exceed
        // both its 32 KiB window and the 65535-byte limit of a stored block.
        for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{300}, size_t{70000}, size_t{400000}}) {
            const std::vector<uint8_t> raw = Sample(kind, n);
            const std::vector<uint8_t> a = portable.Compress(raw);
            const std::vector<uint8_t> b = zlib.Compress(raw);
            // The second argument is the output limit; passing exactly n also shows that a stream
            // which just fits is accepted.
            EXPECT_EQ(zlib.Decompress(a, n), raw) << kind << " " << n << ": zlib reads the portable stream";
            EXPECT_EQ(portable.Decompress(b, n), raw) << kind << " " << n << ": the portable codec reads zlib's";
            EXPECT_EQ(portable.Decompress(a, n), raw) << kind << " " << n;
            // Noise cannot shrink, and in short inputs the fixed overhead weighs too much for a
            // ratio. At 70000 bytes the bound is 17500.
            if (kind != "noise" && n > 1000) {
                EXPECT_LT(a.size(), n / 4) << kind << " " << n << " compresses";
            }
        }
    }
}

TEST(Codec, DamagedOrOversizedStreamsAreRefused) {
    const PortableCodec portable;
    const ZlibCodec zlib;
    const std::vector<uint8_t> raw = Sample("text", 5000);
    const std::vector<uint8_t> good = zlib.Compress(raw);
    for (const Platform::ICodec* c : {static_cast<const Platform::ICodec*>(&portable), static_cast<const Platform::ICodec*>(&zlib)}) {
        EXPECT_FALSE(c->Decompress(good, raw.size() - 1)) << "one byte past the limit";
        // From nothing at all to a stream missing just its last byte.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, good.size() / 2, good.size() - 1})
            EXPECT_FALSE(c->Decompress(std::span(good).first(cut), raw.size())) << "cut at " << cut;
        std::vector<uint8_t> longer = good;
        longer.push_back(0);
        EXPECT_FALSE(portable.Decompress(longer, raw.size())) << "trailing byte";
        // Any flipped bit either fails or, if the stream still parses, the checksum catches it.
        for (size_t i = 0; i < good.size(); i += 7) {
            std::vector<uint8_t> bad = good;
            bad[i] ^= 0x10;
            auto out = c->Decompress(bad, raw.size());
            // A flip that leaves the output unchanged is allowed; what must not happen is
            // different data being returned as good.
            EXPECT_TRUE(!out || *out == raw) << "flip at " << i;
        }
    }
}

TEST(Codec, Base64RoundTripsAndRefusesOtherText) {
    for (size_t n : {0, 1, 2, 3, 4, 200}) {
        const std::vector<uint8_t> raw = Sample("noise", n);
        const std::string text = Platform::Web::Base64Encode(raw);
        // Each started group of 3 bytes becomes 4 characters: 4 bytes give 6 / 3 * 4 = 8.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(Platform::Web::Base64Decode(text, n), raw) << n;
        // n is unsigned, so n - 1 would wrap to a huge limit at 0.
        if (n > 0) {
            EXPECT_FALSE(Platform::Web::Base64Decode(text, n - 1)) << "past the limit";
        }
    }
    // Wrong length, padding inside or filling a group, a line break, and text after a padded
    // group.
    for (const char* bad : {"A", "AB=C", "A===", "AB\nC", "====", "AA==AA=="})
        EXPECT_FALSE(Platform::Web::Base64Decode(bad, 100)) << bad;
}
