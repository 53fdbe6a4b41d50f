#pragma once
// Unit quaternion rotation. Euler angles are degrees applied Z (roll), then X (pitch), then Y (yaw):
// Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
#include "platform/core/Vector3.h"

namespace core {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static const Quaternion identity;

    static Quaternion Euler(Vector3 degrees);
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    // Rotation of deg degrees about axis; identity for a zero axis.
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose +Z looks along forward and whose +Y is as close to up as possible;
    // identity for a zero forward. When forward is parallel to up the shortest turn is used.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up);
    // Shortest rotation turning from into to.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // Rotation of an orthonormal basis given as the images of +X, +Y and +Z.
    static Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward);
    static Quaternion Inverse(Quaternion q);
    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations, [0, 180].
    static float Angle(Quaternion a, Quaternion b);
    // Spherical interpolation along the shorter arc; t clamped to [0,1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc; t clamped to [0,1].
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // Turns from towards to by at most maxDegreesDelta.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    static Quaternion Normalize(Quaternion q) { return q.normalized(); }

    // Each angle in [0, 360); pitch (x) comes back in [0, 90] or [270, 360).
    Vector3 eulerAngles() const;
    // Unit length; identity when the quaternion is (almost) zero.
    Quaternion normalized() const;
    void Normalize() { *this = normalized(); }
    void ToAngleAxis(float& degrees, Vector3& axis) const;
    constexpr void Set(float nx, float ny, float nz, float nw) { x = nx, y = ny, z = nz, w = nw; }
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

// Composition: (a * b) * v == a * (b * v).
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v by q.
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

constexpr bool operator==(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(Quaternion a, Quaternion b) {
    return !(a == b);
}

// Same rotation within eps per component; q and -q count as equal.
bool ApproxEqual(Quaternion a, Quaternion b, float eps = 1e-5f);

}  // namespace core
