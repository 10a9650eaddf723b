#pragma once
// ICodec on the system's zlib (the desktop build).

#include "platform/Platform.h"

namespace Orvex::Platform::Codec {

class ZlibCodec final : public ICodec {
public:
    /// Best compression: replays are written once per game.
    std::vector<uint8_t> Compress(std::span<const uint8_t> raw) const override;
    std::optional<std::vector<uint8_t>> Decompress(std::span<const uint8_t> packed, size_t maxBytes) const override;
};

} // namespace Orvex::Platform::Codec
