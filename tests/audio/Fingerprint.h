#pragma once
// FNV-1a over the bit patterns of samples: pins rendered audio so any change to a
// single sample is caught. Update a pinned value only when a change is meant to
// alter the sound.

#include <cstdint>
#include <cstring>
#include <span>

namespace Orvex::Audio::Testing {

inline uint64_t Fingerprint(std::span<const float> samples, uint64_t h = 1469598103934665603ull) {
    for (float x : samples) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

} // namespace Orvex::Audio::Testing
