// Plain C++, so the native tests check it too.
#include <array>

#include "platform/web/WebBlobStore.h"

namespace Orvex::Platform::Web {

namespace {
// The position of a character is its 6-bit value; the ranges in Value are the inverse and have to
// match this order.
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes. The single byte 0x4D
// becomes 0x4D0000, giving indexes 19 and 16, and so "TQ==".
std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (n > 1) v |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2) v |= bytes[i + 2];
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += n > 1 ? Alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? Alphabet[v & 63] : '=';
    }
    return out;
}

// The decoded size is known before any decoding: "TQ==" gives 4 / 4 * 3 - 2 = 1, so oversized
// input is refused before memory is reserved. Empty text gives an empty vector.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, size_t maxBytes) {
    if (text.size() % 4 != 0) return std::nullopt;
    const size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    const size_t size = text.size() / 4 * 3 - pad;
    if (size > maxBytes) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(size);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> v{};
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding is accepted only at the end of the last group; an '=' elsewhere goes to
            // Value, which returns -1.
            const bool padding = last && k >= 4 - pad;
            v[k] = padding ? (c == '=' ? 0 : -1) : Value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<uint8_t>(bits >> 16));
        // With two padding characters only the first byte of the last group is real, with one the
        // first two; the rest are filler bits.
        if (!(last && pad == 2)) out.push_back(static_cast<uint8_t>(bits >> 8));
        if (!(last && pad >= 1)) out.push_back(static_cast<uint8_t>(bits));
    }
    return out;
}

} // namespace Orvex::Platform::Web
