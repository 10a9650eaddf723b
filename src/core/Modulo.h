#pragma once
// x mod d for a fixed d without a division: two multiplications by a constant made once. Exact
// for every 32-bit x (the remainder from the fraction x/d held to 64 bits), so a pool that picks
// a slot this way picks the very slot `x % d` would.

#include <cstdint>

namespace Orvex::Core {

class Modulus {
public:
    /// A divisor d ≥ 1.
    explicit Modulus(uint32_t d) : divisor(d), fraction(UINT64_MAX / d + 1) {}

    /// x mod d.
    uint32_t Of(uint32_t x) const {
        const uint64_t low = fraction * x;  // the fractional part of x/d, in units of 2^-64
        // (low × d) >> 64 in 64-bit pieces: d < 2^32, so neither sum overflows.
        const uint64_t hi = (low >> 32) * divisor, lo = (low & 0xffffffffu) * divisor;
        return static_cast<uint32_t>((hi + (lo >> 32)) >> 32);
    }

    uint32_t Divisor() const { return divisor; }

private:
    uint32_t divisor;
    uint64_t fraction;
};

} // namespace Orvex::Core
