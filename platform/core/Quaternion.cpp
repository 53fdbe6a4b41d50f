/*
 * Converts rotations between Euler angles, axis and angle, basis vectors and quaternions, and
 * interpolates between them. Since q and -q are the same rotation, interpolation, Angle,
 * ToAngleAxis and ApproxEqual each settle the sign before using the components. Degenerate input
 * such as a zero axis or zero quaternion falls back to identity, mostly through normalized().
 * LookRotation builds on FromBasis and FromToRotation, and RotateTowards on Angle and
 * SlerpUnclamped.
 */
#include "platform/core/Quaternion.h"

#include "platform/core/Mathf.h"

namespace core {

namespace {

Quaternion Negated(Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

Vector3 AnyPerpendicular(Vector3 unit) {
    // The helper axis must not be nearly parallel to unit, or the cross product would vanish. When
    // |x| is at least 0.9, |y| is at most about 0.44, so up is well clear.
    Vector3 axis = Mathf::Abs(unit.x) < 0.9f ? Vector3::right : Vector3::up;
    return Vector3::Cross(unit, axis).normalized();
}

float WrapDegrees(double degrees) {
    return Mathf::Repeat(static_cast<float>(degrees), 360.0f);
}

}  // namespace

Quaternion Quaternion::Euler(Vector3 degrees) {
    float hx = degrees.x * Mathf::Deg2Rad * 0.5f;
    float hy = degrees.y * Mathf::Deg2Rad * 0.5f;
    float hz = degrees.z * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    Quaternion qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    Quaternion qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    // The rightmost factor acts first: roll, then pitch, then yaw. eulerAngles depends on this
    // same order.
    return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
    // Entries of the rotation matrix R = Ry * Rx * Rz, in double for accuracy near the poles.
    Quaternion n = normalized();
    double qx = n.x, qy = n.y, qz = n.z, qw = n.w;
    double m12 = 2.0 * (qy * qz - qw * qx);
    double sinPitch = -m12;
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    if (sinPitch > 1.0) sinPitch = 1.0;
    if (sinPitch < -1.0) sinPitch = -1.0;
    double pitch = std::asin(sinPitch);
    double yaw;
    double roll;
    // The limit is a pitch of about 89.92 degrees. Below it, both atan2 arguments share the
    // positive factor cos(pitch), which cancels; nearer the pole that factor approaches 0 and the
    // angles would be noise.
    if (std::abs(sinPitch) < 0.999999) {
        double m02 = 2.0 * (qx * qz + qw * qy);
        double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
        double m10 = 2.0 * (qx * qy + qw * qz);
        double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll share one axis, so roll is folded into yaw.
        double m20 = 2.0 * (qx * qz - qw * qy);
        double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        // At pitch 90 the matrix depends just on yaw minus roll: yaw 50 with roll 20 comes back as
        // yaw 30 with roll 0, the same rotation.
        yaw = std::atan2(-m20, m00);
        roll = 0.0;
    }
    constexpr double toDeg = 180.0 / 3.14159265358979323846;
    // asin yields pitch in [-90, 90], so a pitch of -30 is reported as 330.
    return {WrapDegrees(pitch * toDeg), WrapDegrees(yaw * toDeg), WrapDegrees(roll * toDeg)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n == Vector3::zero) return identity;
    // Quaternions hold the half angle: 90 degrees about +Y gives y = w = 0.7071.
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m10 = r.y, m20 = r.z;
    float m01 = u.x, m11 = u.y, m21 = u.z;
    float m02 = f.x, m12 = f.y, m22 = f.z;
    // The branches pick a component that is large enough to divide by: s is four times it, and at
    // least 2 for an orthonormal basis. A half turn about X has diagonal (1, -1, -1) and trace -1,
    // so w is 0; the x branch gets s = 4 and x = 1.
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero) return identity;
    Vector3 r = Vector3::Cross(up, f);
    // Happens when up is parallel to forward or is zero: no right axis can be derived, so up is
    // ignored.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);
    r = r.normalized();
    // f and r are perpendicular unit vectors, so u is already unit length. It is up, tilted to be
    // square to forward.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a == Vector3::zero || b == Vector3::zero) return identity;
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return identity;
    // For opposite vectors the cross product vanishes and s nears 0, so the half turn needs an
    // axis of its own.
    if (d <= -1.0f + 1e-6f) return AngleAxis(180.0f, AnyPerpendicular(a));
    Vector3 c = Vector3::Cross(a, b);
    // s is twice the cosine of the half angle. At 90 degrees d = 0 and s = 1.414, so w = 0.707 and
    // the cross product of length 1 also shrinks to 0.707.
    float s = std::sqrt((1.0f + d) * 2.0f);
    return Quaternion{c.x / s, c.y / s, c.z / s, s * 0.5f}.normalized();
}

Quaternion Quaternion::Inverse(Quaternion q) {
    // Dividing the conjugate by the squared length makes this a true inverse for quaternions that
    // are not unit length too.
    float n = Dot(q, q);
    if (n <= 0.0f) return identity;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // atan2 of the relative rotation stays accurate for tiny angles, unlike acos of the dot.
    Quaternion r = Inverse(a) * b;
    float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // The absolute value of w picks the shorter way round, keeping the result within 180 degrees;
    // a and -a are 0 apart.
    return 2.0f * std::atan2(v, Mathf::Abs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // A negative dot means the long way round; flipping b, a local copy, keeps its rotation but
    // shortens the arc.
    if (d < 0.0f) {
        b = Negated(b);
        d = -d;
    }
    // Close to parallel, sinTheta nears 0 and the weights below would divide by it; on so short an
    // arc the linear blend is nearly identical.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(Mathf::Min(d, 1.0f));
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w}
        .normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) b = Negated(b);
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero. Otherwise 90 degrees apart with a step of 30 gives t = 1/3, and the
    // cap at 1 prevents overshoot. A negative step gives a negative t and turns away from the
    // target.
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::normalized() const {
    float m = std::sqrt(Dot(*this, *this));
    if (m < 1e-10f) return identity;
    return {x / m, y / m, z / m, w / m};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = normalized();
    // A non-negative w limits the reported angle to [0, 180].
    if (q.w < 0.0f) q = Negated(q);
    float s = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    degrees = 2.0f * std::acos(Mathf::Min(q.w, 1.0f)) * Mathf::Rad2Deg;
    // s is the sine of the half angle. Near 0 there is no meaningful axis, so +X is returned to
    // keep it unit length.
    axis = s < 1e-6f ? Vector3::right : Vector3{q.x / s, q.y / s, q.z / s};
}

bool ApproxEqual(Quaternion a, Quaternion b, float eps) {
    auto near = [eps](Quaternion p, Quaternion q) {
        return Mathf::Abs(p.x - q.x) <= eps && Mathf::Abs(p.y - q.y) <= eps && Mathf::Abs(p.z - q.z) <= eps &&
               Mathf::Abs(p.w - q.w) <= eps;
    };
    return near(a, b) || near(a, Negated(b));
}

}  // namespace core
