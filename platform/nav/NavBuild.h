#pragma once
// Private: Recast baking of a triangle soup into Detour navigation mesh data.
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshLink.h"
#include "platform/physics/StaticGeometry.h"

namespace nav {

// Serialized Detour mesh data for the geometry and the off-mesh links; empty (with `error`) when
// nothing is walkable. A link's ends are moved onto the mesh; the indices of links whose ends are
// not near it go to `unplaced`, and those links are left out.
std::vector<unsigned char> BuildNavMeshData(const phys::TriangleSoup& soup,
                                            const NavMeshBuildSettings& settings,
                                            const std::vector<NavMeshLinkData>& links,
                                            std::vector<size_t>& unplaced, std::string& error);

}  // namespace nav
