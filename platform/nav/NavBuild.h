#pragma once
// Private: Recast baking of a triangle soup into Detour navigation mesh data.
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"
#include "platform/physics/StaticGeometry.h"

namespace nav {

// Serialized Detour mesh data for the geometry; empty (with `error`) when nothing is walkable.
std::vector<unsigned char> BuildNavMeshData(const phys::TriangleSoup& soup,
                                            const NavMeshBuildSettings& settings, std::string& error);

}  // namespace nav
