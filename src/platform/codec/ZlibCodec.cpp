/*
 * Packs a buffer in one zlib call and unpacks through a fixed 16 KiB stack chunk, handing back
 * bytes only if the stream ended properly, used up its input and stayed within maxBytes.
 */
#include "platform/codec/ZlibCodec.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Orvex::Platform::Codec {

std::vector<uint8_t> ZlibCodec::Compress(std::span<const uint8_t> raw) const {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    // compressBound gives the worst case, so the single call has room; compress2 then sets size to
    // the bytes really written.
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::optional<std::vector<uint8_t>> ZlibCodec::Decompress(std::span<const uint8_t> packed, size_t maxBytes) const {
    if (packed.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    int rc = Z_OK;
    // In chunks, so a stream that claims much and holds little costs little.
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        // Checked before the append, so out never grows past maxBytes; the error code also ends
        // the loop.
        if (out.size() + got > maxBytes) rc = Z_MEM_ERROR;
        else out.insert(out.end(), chunk, chunk + got);
        if (rc == Z_BUF_ERROR && got == 0) break; // no progress: cut short
    }
    // A stream followed by even one extra byte leaves avail_in at 1 and is refused.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

} // namespace Orvex::Platform::Codec
