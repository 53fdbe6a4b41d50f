#pragma once
// Navigation queries on the current world's baked mesh: nearest point, paths and random points.
#include <vector>

#include "platform/engine/Math.h"

namespace nav {

using eng::Vector3;

constexpr int kAllAreas = -1;
constexpr int kWalkableArea = 0;  // mask bit 1 << 0

struct NavMeshHit {
    Vector3 position;
    float distance = 0;
    bool hit = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

struct NavMeshPath {
    std::vector<Vector3> corners;
    // Per corner: the way from it to the next corner is an off-mesh link (a ladder, a drop).
    std::vector<bool> offMeshLinks;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    void ClearCorners() { corners.clear(), offMeshLinks.clear(), status = NavMeshPathStatus::PathInvalid; }
    float Length() const;
};

// Agent size and walkable ground used when baking.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;   // highest step walked up
    float agentSlope = 45.0f;  // steepest walkable slope, degrees
    float cellSize = 0.25f;
    float cellHeight = 0.2f;
    int layerMask = -1;  // layers of the static colliders that are baked
};

struct NavMesh {
    // The nearest point of the mesh within maxDistance of `source`.
    static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask = kAllAreas);
    // A path between the nearest mesh points of source and target; partial when the target is cut
    // off, or so far from the mesh (over 2 m across or 4 m up or down) that the path stops short.
    static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
    // A point of the mesh within `radius` of `center`, drawn from the world's random stream.
    static bool RandomPointNear(Vector3 center, float radius, Vector3& result, int areaMask = kAllAreas);
};

}  // namespace nav
