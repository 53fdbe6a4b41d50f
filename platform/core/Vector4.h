/*
 * Does plain value arithmetic on four floats, with w treated like the other three in lengths, dot
 * products and comparisons. Vector3 values enter with w = 1 or w = 0 and leave through xyz(),
 * which drops w without dividing by it. Length-based results all go through sqrMagnitude().
 */
#pragma once
// Four-component float vector (homogeneous points, shader-style parameters).
#include <cmath>

#include "platform/core/Vector3.h"

namespace core {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Only declared here because the struct is still incomplete; the inline constexpr definitions
    // follow the class.
    static const Vector4 zero;
    static const Vector4 one;

    static constexpr Vector4 FromPoint(Vector3 v) { return {v.x, v.y, v.z, 1.0f}; }
    static constexpr Vector4 FromDirection(Vector3 v) { return {v.x, v.y, v.z, 0.0f}; }
    constexpr Vector3 xyz() const { return {x, y, z}; }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // w counts towards the length: {3, 0, 0, 4} has length 5 and gives {0.6, 0, 0, 0.8}. Lengths
    // up to 1e-5, and NaN, give the zero vector instead of a division.
    Vector4 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector4{x / m, y / m, z / m, w / m} : Vector4{};
    }

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    // Clamps t first: from x = 2 to x = 6, t = 1.5 gives 6 here but 8 from LerpUnclamped.
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) {
        return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
    static float Distance(Vector4 a, Vector4 b) {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.magnitude();
    }
};

inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

constexpr Vector4 operator+(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 a) {
    return {-a.x, -a.y, -a.z, -a.w};
}
constexpr Vector4 operator*(Vector4 a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
constexpr Vector4 operator*(float s, Vector4 a) {
    return a * s;
}
// No zero check, unlike normalized(): s = 0 yields infinities or NaN.
constexpr Vector4 operator/(Vector4 a, float s) {
    return {a.x / s, a.y / s, a.z / s, a.w / s};
}
constexpr bool operator==(Vector4 a, Vector4 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(Vector4 a, Vector4 b) {
    return !(a == b);
}

// Tests each component separately, bound included: with eps 0.5, four differences of 0.5 still
// pass although Distance is 1.
inline bool ApproxEqual(Vector4 a, Vector4 b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
           std::fabs(a.w - b.w) <= eps;
}

}  // namespace core
