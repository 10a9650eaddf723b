#pragma once
// Reading a fuzzer's bytes as typed values, and the checks the targets make.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/Vector.h"

namespace Orvex::Fuzz {

/// Hands out the input front to back; past its end every value is zero.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p(data), left(size) {}

    template <class T>
    T Take() {
        T v{};
        const size_t n = left < sizeof(T) ? left : sizeof(T);
        std::memcpy(&v, p, n);
        p += n;
        left -= n;
        return v;
    }
    float Float() { return Take<float>(); }
    Core::Vector2 Vec() {
        const float x = Float();
        return {x, Float()};
    }
    bool Bit() { return (Take<uint8_t>() & 1) != 0; }
    /// Up to `max` bytes as text.
    std::string_view Text(size_t max) {
        const size_t n = left < max ? left : max;
        std::string_view s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
    bool Empty() const { return left == 0; }
    size_t Left() const { return left; }

private:
    const uint8_t* p;
    size_t left;
};

inline bool Finite(Core::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace Orvex::Fuzz

/// Aborts with a message, which libFuzzer reports as a crash with the input that caused it.
#define FUZZ_CHECK(cond, what)                                                                \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)
