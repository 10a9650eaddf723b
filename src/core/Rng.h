#pragma once
// Seedable xorshift32 random source.
//
// The number of generator steps each draw takes is part of the contract: the
// simulation is deterministic only while every caller draws in the same order
// and every draw takes the steps listed here. Never add a draw "just to look".

#include <cmath>
#include <cstdint>

#include "core/PortableMath.h"
#include "core/Vector.h"

namespace Orvex::Core {

class Rng {
public:
    /// A seed of 0 becomes 0x9E3779B9, since xorshift must never hold 0. Draws 0 steps.
    explicit Rng(uint32_t seed) : state(seed != 0 ? seed : 2654435769u) {}

    /// 1 step: the new state.
    uint32_t NextUInt() {
        uint32_t x = state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state = x;
        return x;
    }

    /// 1 step: [0, 1 - 2^-24], from the top 24 bits of the new state.
    float Value() { return static_cast<float>(NextUInt() >> 8) * 5.9604645e-8f; }

    /// 1 step: (max - min) * Value + min. max < min walks the interval backwards.
    float Range(float min, float max) {
        float v = Value();
        return (max - min) * v + min;
    }

    /// 1 step, or 0 when max <= min (then returns min): [min, max) by plain modulo.
    int32_t Range(int32_t min, int32_t max) {
        if (max <= min) return min;
        uint32_t d = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
        return static_cast<int32_t>(static_cast<uint32_t>(min) + NextUInt() % d);
    }

    /// 1 step, even when p <= 0 or p >= 1.
    bool Chance(float p) { return Value() < p; }

    /// 1 step: [0, 2pi).
    float Angle() { return Value() * 3.1415927f * 2.0f; }

    /// 1 step.
    Vector2 OnUnitCircle() {
        const SineCosine sc = SinCos(Angle());
        return {sc.Cos, sc.Sin};
    }

    /// 2 steps, radius first, angle second; uniform over the disc.
    Vector2 InsideUnitCircle() {
        float r = std::sqrt(Value());
        const SineCosine sc = SinCos(Angle());
        return {r * sc.Cos, r * sc.Sin};
    }

    uint32_t State() const { return state; }

private:
    uint32_t state;
};

} // namespace Orvex::Core
