#pragma once
// zlib-format streams (RFC 1950 around RFC 1951 deflate) in plain C++, for the
// builds that have no zlib (the web) and for tests and tools.
//
// Policy: Inflate reads any valid stream, whatever made it, and refuses the rest
// without reading or writing out of bounds and without allocating past
// `maxBytes`. Deflate writes one block with the fixed codes after a greedy LZ77
// pass, or stored blocks when those are smaller: larger than zlib's best, but any
// reader takes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::Platform::Codec {

/// A zlib stream of `raw`.
std::vector<uint8_t> Deflate(std::span<const uint8_t> raw);
/// The bytes of a zlib stream; nullopt when it is damaged, cut short, checksummed wrong,
/// followed by anything, or inflates past `maxBytes`.
std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> packed, size_t maxBytes);
/// Adler-32 as zlib computes it.
uint32_t Adler32(std::span<const uint8_t> data);

/// ICodec on the two functions above.
class PortableCodec final : public ICodec {
public:
    std::vector<uint8_t> Compress(std::span<const uint8_t> raw) const override { return Deflate(raw); }
    std::optional<std::vector<uint8_t>> Decompress(std::span<const uint8_t> packed, size_t maxBytes) const override {
        return Inflate(packed, maxBytes);
    }
};

} // namespace Orvex::Platform::Codec
