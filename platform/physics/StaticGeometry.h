#pragma once
// The solid static colliders of a world as one triangle soup (for baking navigation meshes).
#include <vector>

#include "platform/engine/Math.h"

namespace phys {

struct TriangleSoup {
    std::vector<eng::Vector3> vertices;
    std::vector<int> indices;  // three per triangle
};

}  // namespace phys
