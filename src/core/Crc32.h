#pragma once
// CRC-32 (IEEE 802.3), as zlib and PNG compute it: the seal of the store file and replays.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Orvex::Core {

/// CRC-32 of `data`.
inline uint32_t Crc32(std::span<const uint8_t> data) {
    static constexpr std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

/// CRC-32 of the bytes of `text`.
inline uint32_t Crc32(std::string_view text) {
    return Crc32(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace Orvex::Core
