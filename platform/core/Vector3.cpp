/*
 * Implements the vector operations that need square roots or trigonometry: normalising, angles,
 * projection, turning and damped motion. SlerpUnclamped and RotateTowards work alike: they split
 * each vector into length and direction, find a rotation axis, turn the direction with the helpers
 * below and scale it back. Inputs too short to have a direction fall back to straight-line
 * movement.
 */
#include "platform/core/Vector3.h"

#include "platform/core/Mathf.h"

namespace core {

namespace {

// A length at or below this normalises to zero; the turning functions also treat shorter vectors
// as having no direction.
constexpr float kNormalizeEpsilon = 1e-5f;

// Any unit vector perpendicular to the unit vector v.
Vector3 AnyPerpendicular(Vector3 v) {
    // The helper axis must not be nearly parallel to v, or the cross product would shrink towards
    // zero. Right is used unless v already points mostly along x: for v = right, up is chosen and
    // the result is forward.
    Vector3 axis = Mathf::Abs(v.x) < 0.9f ? Vector3::right : Vector3::up;
    return Vector3::Cross(v, axis).normalized();
}

// Rotates unit vector v by angle radians about the unit axis perpendicular to it.
Vector3 RotatePerpendicular(Vector3 v, Vector3 axis, float angle) {
    // This is Rodrigues' rotation formula without its third term, which is zero because the axis
    // is perpendicular to v.
    return v * std::cos(angle) + Vector3::Cross(axis, v) * std::sin(angle);
}

}  // namespace

Vector3 Vector3::normalized() const {
    float m = magnitude();
    return m > kNormalizeEpsilon ? Vector3{x / m, y / m, z / m} : Vector3::zero;
}

float Vector3::Distance(Vector3 a, Vector3 b) {
    return (a - b).magnitude();
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 to = target - current;
    float sqr = to.sqrMagnitude();
    // Covers arrival and the zero distance that would otherwise divide by zero below. A negative
    // step never snaps and moves away from the target.
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + to / std::sqrt(sqr) * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sqr = v.sqrMagnitude();
    // Comparing squares avoids a square root for vectors already short enough. An infinite limit
    // leaves finite vectors unchanged, which SmoothDamp relies on when no speed limit is given.
    if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
    return v;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    if (from.sqrMagnitude() < 1e-15f || to.sqrMagnitude() < 1e-15f) return 0.0f;
    // atan2 of |cross| and dot stays accurate near 0 and 180 degrees, where acos loses digits.
    return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float angle = Angle(from, to);
    // Only the sign of the dot product matters, so axis need not be unit length. From right to up
    // the cross product is forward, giving +90 about forward and -90 about back.
    return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sqr = Dot(onNormal, onNormal);
    if (sqr < 1e-12f) return Vector3::zero;
    // Dividing by the squared length lets onNormal have any length: (2, 3, 0) onto (0, 2, 0) is
    // scaled by 6 / 4 and gives (0, 3, 0).
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    float magA = a.magnitude();
    float magB = b.magnitude();
    if (magA < kNormalizeEpsilon || magB < kNormalizeEpsilon) return LerpUnclamped(a, b, t);
    Vector3 dirA = a / magA;
    Vector3 dirB = b / magB;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    float theta = std::acos(Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f));
    // Nearly parallel directions give no reliable axis, and a straight blend is practically the
    // same there.
    if (theta < 1e-5f) return LerpUnclamped(a, b, t);
    Vector3 axis = Cross(dirA, dirB);
    // Opposite directions: every great circle works; pick one deterministically.
    axis = axis.sqrMagnitude() < 1e-12f ? AnyPerpendicular(dirA) : axis.normalized();
    // Direction and length blend separately: from (1, 0, 0) to (0, 3, 0) at t = 0.5 the turn is 45
    // degrees and the length 2, about (1.41, 1.41, 0).
    return RotatePerpendicular(dirA, axis, theta * t) * (magA + (magB - magA) * t);
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    float magC = current.magnitude();
    float magT = target.magnitude();
    if (magC < kNormalizeEpsilon || magT < kNormalizeEpsilon)
        return MoveTowards(current, target, maxMagnitudeDelta);
    Vector3 dirC = current / magC;
    Vector3 dirT = target / magT;
    float theta = std::acos(Mathf::Clamp(Dot(dirC, dirT), -1.0f, 1.0f));
    float magnitude = Mathf::MoveTowards(magC, magT, maxMagnitudeDelta);
    // Taking the target direction itself ends the turn without overshoot or rounding drift.
    if (theta <= maxRadiansDelta) return dirT * magnitude;
    Vector3 axis = Cross(dirC, dirT);
    axis = axis.sqrMagnitude() < 1e-12f ? AnyPerpendicular(dirC) : axis.normalized();
    return RotatePerpendicular(dirC, axis, maxRadiansDelta) * magnitude;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    // The lower bound keeps the division below away from zero.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    // The real target is kept for the overshoot test, because target is about to be replaced by
    // one within the speed limit's reach.
    Vector3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    // Must be computed before velocity is overwritten, since both the new velocity and the output
    // depend on the old one.
    Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    Vector3 output = target + (change + temp) * decay;
    // Never overshoot: arriving at the target stops the motion.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = Vector3::zero;
    }
    return output;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float deltaTime) {
    return SmoothDamp(current, target, velocity, smoothTime, Mathf::Infinity, deltaTime);
}

bool ApproxEqual(Vector3 a, Vector3 b, float eps) {
    return Mathf::Abs(a.x - b.x) <= eps && Mathf::Abs(a.y - b.y) <= eps && Mathf::Abs(a.z - b.z) <= eps;
}

}  // namespace core
