/*
 * Holds the two-component operations that need square roots, trigonometry or the full Vector3
 * type. Zero-length cases are caught before a vector is divided by its length, and damping is
 * handed to the Vector3 version so that both share one formula.
 */
#include "platform/core/Vector2.h"

#include "platform/core/Mathf.h"
#include "platform/core/Vector3.h"

namespace core {

Vector2 Vector2::normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2::zero;
}

Vector2 Vector2::FromVector3(const Vector3& v) {
    return {v.x, v.y};
}

float Vector2::Distance(Vector2 a, Vector2 b) {
    return (a - b).magnitude();
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 to = target - current;
    float sqr = to.sqrMagnitude();
    // Testing for zero distance first avoids a division by zero below, and a step long enough to
    // arrive returns the target exactly. A negative step skips the snap and moves away from the
    // target.
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + to / std::sqrt(sqr) * maxDistanceDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sqr = v.sqrMagnitude();
    if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
    return v;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    if (from.sqrMagnitude() < 1e-15f || to.sqrMagnitude() < 1e-15f) return 0.0f;
    // The absolute 2-D cross product drops the turn direction, which SignedAngle restores. Both
    // terms scale with the two lengths, so the inputs need not be unit: (2, 0) to (0, 3) gives
    // atan2(6, 0), 90 degrees.
    return std::atan2(Mathf::Abs(from.x * to.y - from.y * to.x), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    float angle = Angle(from, to);
    return from.x * to.y - from.y * to.x < 0.0f ? -angle : angle;
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    Vector3 v3{velocity.x, velocity.y, 0.0f};
    Vector3 out = Vector3::SmoothDamp({current.x, current.y, 0.0f}, {target.x, target.y, 0.0f}, v3,
                                      smoothTime, maxSpeed, deltaTime);
    // Hands the new velocity back to the caller; without this the next step would start from the
    // old one.
    velocity = {v3.x, v3.y};
    return {out.x, out.y};
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float deltaTime) {
    return SmoothDamp(current, target, velocity, smoothTime, Mathf::Infinity, deltaTime);
}

bool ApproxEqual(Vector2 a, Vector2 b, float eps) {
    return Mathf::Abs(a.x - b.x) <= eps && Mathf::Abs(a.y - b.y) <= eps;
}

}  // namespace core
