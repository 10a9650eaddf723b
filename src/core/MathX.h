#pragma once
// Angle and vector helpers. Angles are radians from +x towards +y.

#include <algorithm>
#include <cmath>

#include "core/Color.h"
#include "core/PortableMath.h"
#include "core/Vector.h"

namespace Orvex::Core::MathX {

inline constexpr float Pi = 3.1415927f;

/// (cos a, sin a), the same bits on every build.
inline Vector2 FromAngle(float a) {
    const SineCosine sc = SinCos(a);
    return {sc.Cos, sc.Sin};
}

/// atan2(v.y, v.x) in [-pi, pi], the same bits on every build; 0 for the zero vector.
inline float ToAngle(Vector2 v) { return Atan2(v.y, v.x); }

/// `a` turned the short way towards `target` by at most `maxDelta`. The result
/// is not wrapped; an exactly opposite target is approached counter-clockwise.
inline float TurnToward(float a, float target, float maxDelta) {
    float t = target * 57.29578f;
    float s = a * 57.29578f;
    float d = t - s;
    d = d - std::floor(d / 360.0f) * 360.0f;
    d = std::clamp(d, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    d *= 0.017453292f;
    if (d < -maxDelta) d = -maxDelta;
    else if (d > maxDelta) d = maxDelta;
    return a + d;
}

/// `v` rotated counter-clockwise by `a`.
inline Vector2 Rotate(Vector2 v, float a) {
    const SineCosine sc = SinCos(a);
    const float c = sc.Cos, s = sc.Sin;
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

/// Hexcone HSV to RGB; hue wraps, alpha is 1, components are not clamped.
inline Color Hsv(float h, float s, float v) {
    h = h - std::floor(h);
    h = std::clamp(h, 0.0f, 1.0f);
    if (s == 0.0f) return {v, v, v, 1};
    float h6 = h * 6.0f;
    int k = static_cast<int>(std::floor(h6));
    float f = h6 - static_cast<float>(k);
    float p = v * (1 - s);
    float q = v * (1 - s * f);
    float t = v * (1 - s * (1 - f));
    switch (k) {
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        case 5: return {v, p, q, 1};
        default: return {v, t, p, 1};
    }
}

} // namespace Orvex::Core::MathX
