/*
 * Provides a small value type whose simple arithmetic is constexpr and inline, while work needing
 * trigonometry or Vector3 is only declared here. Vectors are passed by value, so apart from the
 * compound assignments, Set, Normalize and the non-const index operator, results come back as new
 * vectors. SmoothDamp is the one operation with state between calls, and that state lives in the
 * caller's velocity variable.
 */
#pragma once
// Two-component float vector (screen and UI positions, stick input, ground-plane maths).
#include <cmath>

namespace core {

struct Vector3;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    // These can only be declared here, because the struct is still incomplete inside its own body;
    // the constexpr values are defined right after it.
    static const Vector2 zero;
    static const Vector2 one;
    static const Vector2 up;
    static const Vector2 down;
    static const Vector2 left;
    static const Vector2 right;

    // Index 0 selects x and every other index selects y, so callers must keep i to 0 or 1.
    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit length, or zero when the vector is (almost) zero.
    Vector2 normalized() const;
    void Normalize() { *this = normalized(); }
    constexpr void Set(float nx, float ny) { x = nx, y = ny; }
    // Drops z; the usual screen-space conversion.
    static Vector2 FromVector3(const Vector3& v);

    // The comma operator runs the component updates from left to right and then yields *this,
    // which fits the body in one return statement and lets calls be chained.
    constexpr Vector2& operator+=(Vector2 o) { return x += o.x, y += o.y, *this; }
    constexpr Vector2& operator-=(Vector2 o) { return x -= o.x, y -= o.y, *this; }
    constexpr Vector2& operator*=(float s) { return x *= s, y *= s, *this; }
    constexpr Vector2& operator/=(float s) { return x /= s, y /= s, *this; }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // The vector turned 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    static float Distance(Vector2 a, Vector2 b);
    // A t outside [0, 1] extrapolates along the line: from 0 to 10, t = 1.5 gives 15. At t = 1
    // rounding can leave the result slightly off b.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
    // Works on each component separately, so the result may equal neither input: (1, 5) and (3, 2)
    // give (1, 2), the lower corner of their bounding box.
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // Unsigned angle in degrees, [0, 180]; 0 when either vector is zero.
    static float Angle(Vector2 from, Vector2 to);
    // Positive for a counter-clockwise turn from -> to, in (-180, 180].
    static float SignedAngle(Vector2 from, Vector2 to);
    // The normal must have unit length, or the correction is scaled wrongly. For direction (1, -1)
    // and normal (0, 1) the dot product is -1, f is 2 and the result is (1, 1).
    static constexpr Vector2 Reflect(Vector2 direction, Vector2 normal) {
        float f = -2.0f * Dot(normal, direction);
        return {direction.x + f * normal.x, direction.y + f * normal.y};
    }
    // Pass the same velocity variable on every step, as it is read and then overwritten.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                              float deltaTime);
};

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 a) {
    return {-a.x, -a.y};
}
constexpr Vector2 operator*(Vector2 a, float s) {
    return {a.x * s, a.y * s};
}
constexpr Vector2 operator*(float s, Vector2 a) {
    return {a.x * s, a.y * s};
}
// A zero divisor is not checked and gives infinite or NaN components.
constexpr Vector2 operator/(Vector2 a, float s) {
    return {a.x / s, a.y / s};
}
// Exact comparison; use ApproxEqual for computed values.
constexpr bool operator==(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Vector2 a, Vector2 b) {
    return !(a == b);
}

// Tests each component on its own, so the tolerance is a square around a, not a circle.
bool ApproxEqual(Vector2 a, Vector2 b, float eps = 1e-5f);

}  // namespace core
