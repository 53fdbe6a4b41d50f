#pragma once
// Axis-aligned box given by its centre and half-size (extents).
#include "platform/core/Ray.h"
#include "platform/core/Vector3.h"

namespace core {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    static Bounds FromCenterSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max) { *this = FromMinMax(min, max); }

    // Points on the faces count as inside.
    bool Contains(Vector3 point) const;
    // Grows to include the point or the other box.
    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& other);
    // Grows the size (not the extents) by amount on every axis.
    void Expand(float amount) { extents += Vector3{amount, amount, amount} * 0.5f; }
    // Touching boxes intersect.
    bool Intersects(const Bounds& other) const;
    // The point itself when inside, else the nearest point on the surface.
    Vector3 ClosestPoint(Vector3 point) const;
    float SqrDistance(Vector3 point) const { return (ClosestPoint(point) - point).sqrMagnitude(); }
    // Distance along the ray to the box (0 when the origin is inside); false on a miss.
    bool IntersectRay(const Ray& ray, float& distance) const;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}
constexpr bool operator!=(const Bounds& a, const Bounds& b) {
    return !(a == b);
}

}  // namespace core
