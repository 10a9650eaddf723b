#pragma once
// Four-float colour; components are nominally 0..1 but are never clamped.

namespace Orvex::Core {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    /// Scales all four channels, alpha included.
    constexpr Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr bool operator==(const Color&) const = default;

    /// The same colour with alpha replaced.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    /// c0 + (c1 - c0) * t per channel, alpha included, t clamped to 0..1.
    static constexpr Color Lerp(Color c0, Color c1, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t,
                c0.a + (c1.a - c0.a) * t};
    }
};

constexpr Color operator*(float k, Color c) { return c * k; }

} // namespace Orvex::Core
