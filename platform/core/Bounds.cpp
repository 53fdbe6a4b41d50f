/*
 * Answers containment, overlap, nearest-point and ray queries by converting the stored centre and
 * extents to min and max corners and working axis by axis. Growing a box goes the other way,
 * through SetMinMax.
 */
#include "platform/core/Bounds.h"

#include <cmath>
#include <utility>

#include "platform/core/Mathf.h"

namespace core {

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::Encapsulate(Vector3 point) {
    SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    SetMinMax(Vector3::Min(min(), other.min()), Vector3::Max(max(), other.max()));
}

bool Bounds::Intersects(const Bounds& o) const {
    Vector3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slab test: intersect the ray's parameter interval with each axis's slab.
    Vector3 lo = min(), hi = max();
    // Starting at 0 discards the part behind the origin, and yields distance 0 from inside.
    float tMin = 0.0f;
    float tMax = Mathf::Infinity;
    for (int axis = 0; axis < 3; ++axis) {
        float o = ray.origin[axis];
        float d = ray.direction[axis];
        // A ray parallel to the slab cannot cross it, and dividing would blow up; it misses unless
        // the origin already lies between the faces.
        if (std::fabs(d) < 1e-12f) {
            if (o < lo[axis] || o > hi[axis]) return false;
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
        // A negative direction meets the max face first.
        if (t0 > t1) std::swap(t0, t1);
        tMin = Mathf::Max(tMin, t0);
        tMax = Mathf::Min(tMax, t1);
        // The intervals no longer overlap: the ray leaves one slab before entering another.
        if (tMin > tMax) return false;
    }
    distance = tMin;
    return true;
}

}  // namespace core
