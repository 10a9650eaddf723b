/*
 * Compares Modulus with the built-in % operator over edge values and random ones.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/Modulo.h"
#include "core/Rng.h"

using Orvex::Core::Modulus;

TEST(Modulus, GivesTheRemainderForEveryKindOfNumber) {
    // Powers of two, their neighbours and both ends of the range; 0 is left out because x % 0 is
    // undefined.
    const uint32_t divisors[] = {1, 2, 3, 7, 10, 640, 1000, 4999, 5000, 65535, 65536, 65537, 1u << 31,
                                 (1u << 31) + 1, UINT32_MAX - 1, UINT32_MAX};
    Orvex::Core::Rng rng(9);
    for (const uint32_t d : divisors) {
        const Modulus m(d);
        // Near 0, near the top, near multiples of d, and at random.
        for (uint32_t x = 0; x < 3000; ++x) ASSERT_EQ(m.Of(x), x % d) << x << " mod " << d;
        for (uint32_t x = UINT32_MAX; x > UINT32_MAX - 3000; --x) ASSERT_EQ(m.Of(x), x % d) << x << " mod " << d;
        // A 64-bit k keeps k * d from wrapping before the limit is tested. The pair gives
        // remainders d - 1 and 0.
        for (uint64_t k = 1; k * d <= UINT32_MAX && k < 3000; ++k)
            for (uint32_t x : {static_cast<uint32_t>(k * d - 1), static_cast<uint32_t>(k * d)})
                ASSERT_EQ(m.Of(x), x % d) << x << " mod " << d;
        for (int i = 0; i < 200000; ++i) {
            const uint32_t x = rng.NextUInt();
            ASSERT_EQ(m.Of(x), x % d) << x << " mod " << d;
        }
    }
}
