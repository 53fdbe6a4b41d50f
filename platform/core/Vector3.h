/*
 * Provides the basic 3-D value type, with constexpr component arithmetic inline and the
 * square-root and angle work declared for the source file. Lengths build on sqrMagnitude, and the
 * projection, angle and turning functions build on Dot and Cross. Angle and SignedAngle return
 * degrees, whereas RotateTowards takes radians. Only SmoothDamp carries state from one call to the
 * next, through the velocity reference the caller supplies.
 */
#pragma once
// Three-component float vector. Left-handed: +X right, +Y up, +Z forward.
#include <cmath>
#include <limits>

namespace core {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Declared const here and defined as constexpr after the struct, because a type cannot hold
    // constexpr objects of itself while it is incomplete.
    static const Vector3 zero;
    static const Vector3 one;
    static const Vector3 up;
    static const Vector3 down;
    static const Vector3 left;
    static const Vector3 right;
    static const Vector3 forward;
    static const Vector3 back;
    // Suits the start of a running minimum, as Min(positiveInfinity, p) gives p for finite p;
    // negativeInfinity does the same for Max.
    static const Vector3 positiveInfinity;
    static const Vector3 negativeInfinity;

    // Index 0 is x, 1 is y and any other value falls through to z, so callers must keep i within 0
    // to 2.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    // Avoids the square root, so it is the cheaper choice for comparing lengths, provided the
    // limit is squared too.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit length, or zero when the vector is (almost) zero.
    Vector3 normalized() const;
    // Changes this vector in place, unlike normalized() and the static Normalize, which return a
    // new one.
    void Normalize() { *this = normalized(); }
    constexpr void Set(float nx, float ny, float nz) { x = nx, y = ny, z = nz; }

    constexpr Vector3& operator+=(Vector3 o) { return x += o.x, y += o.y, z += o.z, *this; }
    constexpr Vector3& operator-=(Vector3 o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
    constexpr Vector3& operator*=(float s) { return x *= s, y *= s, z *= s, *this; }
    constexpr Vector3& operator/=(float s) { return x /= s, y /= s, z /= s, *this; }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross(right, up) == forward.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        // Swapping the arguments negates the result, so their order decides which way an axis
        // points. Parallel inputs give zero, which is why the turning functions need a fallback
        // axis.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b);
    // Does not limit t: 1.5 continues half the distance past b, and negative values go back behind
    // a.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
    // Picks each component separately, so the result can mix both inputs: (1, 5, 0) and (3, 2, 4)
    // give (1, 2, 0).
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    // Moves current towards target by at most maxDistanceDelta, never past it.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // Shortens v to maxLength while keeping its direction; shorter vectors are returned unchanged.
    // The limit should not be negative, because only its square is compared.
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // Unsigned angle in degrees, [0, 180]; 0 when either vector is zero.
    static float Angle(Vector3 from, Vector3 to);
    // Unsigned angle with the sign of the turn about axis: positive when a positive rotation about
    // axis (Quaternion::AngleAxis) carries from towards to.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // The part of v along onNormal, which need not be unit length; an almost zero onNormal gives
    // zero.
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // Removes the part of v along the normal, leaving what lies in the plane. With an almost zero
    // normal nothing is removed and v comes back unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Needs a unit normal. For direction (1, -1, 0) and normal up, the dot product is -1 and f is
    // 2, so the result is (1, 1, 0).
    static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
        float f = -2.0f * Dot(normal, direction);
        return {direction.x + f * normal.x, direction.y + f * normal.y, direction.z + f * normal.z};
    }
    // Spherical interpolation of direction and linear of length; t clamped to [0,1].
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // Outside [0, 1] the turn continues past b and the length keeps changing linearly, so it can
    // reach zero and turn negative if t goes far enough.
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    // Turns current towards target by at most maxRadiansDelta and changes its length by at most
    // maxMagnitudeDelta.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                                 float maxMagnitudeDelta);
    // Keep one velocity variable per moving value and pass it on each step; sharing it would mix
    // their motions. The distance still to cover is capped at maxSpeed * smoothTime, with
    // smoothTime raised to at least 0.0001.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    // Same motion with an infinite speed limit, so the distance is never capped.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float deltaTime);
};

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 Vector3::positiveInfinity{std::numeric_limits<float>::infinity(),
                                                   std::numeric_limits<float>::infinity(),
                                                   std::numeric_limits<float>::infinity()};
inline constexpr Vector3 Vector3::negativeInfinity{-std::numeric_limits<float>::infinity(),
                                                   -std::numeric_limits<float>::infinity(),
                                                   -std::numeric_limits<float>::infinity()};

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(Vector3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3 operator*(float s, Vector3 a) {
    return {a.x * s, a.y * s, a.z * s};
}
// Division by zero is not caught here; normalized() checks the length before dividing.
constexpr Vector3 operator/(Vector3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
// Exact comparison; use ApproxEqual for computed values.
constexpr bool operator==(Vector3 a, Vector3 b) {
    // Infinite components compare equal to themselves here but not in ApproxEqual, where their
    // difference is NaN.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(Vector3 a, Vector3 b) {
    return !(a == b);
}

// Every component within eps.
bool ApproxEqual(Vector3 a, Vector3 b, float eps = 1e-5f);

}  // namespace core
