/*
 * Builds planes from points and finds where rays meet them.
 */
#include "platform/core/Plane.h"

#include <cmath>

namespace core {

// distance is computed from the normalised normal, which relies on normal being declared first in
// the struct.
Plane::Plane(Vector3 normal_, Vector3 point)
    : normal(normal_.normalized()), distance(-Vector3::Dot(normal, point)) {}

Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
    : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = Vector3::Dot(ray.direction, normal);
    float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::fabs(along) < 1e-7f) {
        enter = 0.0f;
        return false;
    }
    // Plane y = 0, origin height 5, direction straight down: -5 / -1 gives 5.
    enter = toPlane / along;
    return enter > 0.0f;
}

}  // namespace core
