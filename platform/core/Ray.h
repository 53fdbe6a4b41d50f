#pragma once
// Half-line from origin along a unit direction.
#include "platform/core/Vector3.h"

namespace core {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward;

    Ray() = default;
    // The direction is normalised; a zero direction stays zero.
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}

    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace core
