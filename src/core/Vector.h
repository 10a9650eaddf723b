/*
 * Adds, scales, measures and normalizes vectors of two, three and four floats, component by
 * component. Length is built in steps: SqrMagnitude sums the squares, Magnitude takes the root and
 * Normalized divides by it, while IsZero stops at the square and needs no root. Default
 * construction gives zero, which Normalized relies on for its answer when a vector is too short to
 * have a direction.
 */
#pragma once
// Plain single-precision vectors. Value types; every operation returns by value.

#include <cmath>

namespace Orvex::Core {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0, 0}; }

    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    /// The vector divided by its length, or zero when the length is 0.00001 or less.
    Vector2 Normalized() const {
        float m = Magnitude();
        // {3, 4} has length 5 and gives {0.6, 0.8}. A NaN length fails the comparison, so it gives
        // zero too.
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    /// True when the squared length is below 1e-10.
    constexpr bool IsZero() const { return SqrMagnitude() < 1e-10f; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    // A zero component becomes -0, which still compares equal to 0 but carries its sign into
    // Atan2: -{1, 0} is {-1, -0}, whose angle is -pi, not pi.
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float k) const { return {x * k, y * k}; }
    constexpr Vector2 operator/(float k) const { return {x / k, y / k}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // k is a copy, so v *= v.x scales both components by the old x: {2, 3} becomes {4, 6}.
    constexpr Vector2& operator*=(float k) { x *= k; y *= k; return *this; }
    constexpr Vector2& operator/=(float k) { x /= k; y /= k; return *this; }
    constexpr bool operator==(const Vector2&) const = default;

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    /// a + (b - a) * t with t clamped to 0..1.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        // A NaN t fails both comparisons and carries through to the result. With t = 0.25, {0, 0}
        // to {8, 4} gives {2, 1}.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

constexpr Vector2 operator*(float k, Vector2 v) { return v * k; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vector2 converts by itself where a Vector3 is taken by value, with z = 0.
    constexpr Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    constexpr bool IsZero() const { return SqrMagnitude() < 1e-10f; }
    constexpr Vector2 XY() const { return {x, y}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float k) const { return {x * k, y * k, z * k}; }
    constexpr bool operator==(const Vector3&) const = default;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector4 Normalized() const {
        float m = Magnitude();
        // w counts towards the length and is divided like the rest: {1, 1, 1, 1} has length 2 and
        // gives 0.5 in each component.
        return m > 1e-5f ? Vector4{x / m, y / m, z / m, w / m} : Vector4{};
    }
    constexpr bool IsZero() const { return SqrMagnitude() < 1e-10f; }

    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float k) const { return {x * k, y * k, z * k, w * k}; }
    constexpr bool operator==(const Vector4&) const = default;
};

} // namespace Orvex::Core
