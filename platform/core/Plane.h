#pragma once
// Infinite plane: the points p with Dot(normal, p) + distance == 0.
#include "platform/core/Ray.h"
#include "platform/core/Vector3.h"

namespace core {

struct Plane {
    Vector3 normal = Vector3::up;
    float distance = 0.0f;

    Plane() = default;
    // normal is normalised.
    Plane(Vector3 normal_, float distance_) : normal(normal_.normalized()), distance(distance_) {}
    Plane(Vector3 normal_, Vector3 point);
    // Through three points; the normal follows Cross(b - a, c - a).
    Plane(Vector3 a, Vector3 b, Vector3 c);

    // Signed: positive on the side the normal points to.
    constexpr float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    constexpr bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
    constexpr bool SameSide(Vector3 a, Vector3 b) const { return GetSide(a) == GetSide(b); }
    constexpr Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
    constexpr Plane flipped() const {
        Plane p;
        p.normal = -normal;
        p.distance = -distance;
        return p;
    }
    // True when the ray meets the plane ahead of its origin; enter is the distance along the ray
    // (negative for a hit behind it, 0 when the ray runs parallel).
    bool Raycast(const Ray& ray, float& enter) const;
};

}  // namespace core
