#pragma once
// A way between two places the walkable surface does not join by itself: a ladder, a drop, a
// jump. Links are baked into the navigation mesh with the scene's geometry, so paths may use them
// (both ways when bidirectional, else from start to end only). A link's ends are put on the mesh
// when it is baked: each must lie within `width` / 2 across (at least the agent radius) and the
// agent height up or down of it, or the link is left out with a warning.
// Placed in content as a NavMeshLink component, or added by code with NavWorld::AddLink.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/nav/NavMesh.h"

namespace eng {
class GameObject;
}

namespace nav {

// What is baked for one link, in world space.
struct NavMeshLinkData {
    Vector3 start;
    Vector3 end;
    bool bidirectional = true;
    float width = 0;  // 0: the agent radius on each side
    int area = kWalkableArea;
    bool operator==(const NavMeshLinkData&) const = default;
};

class NavMeshLink final : public eng::Behaviour {
public:
    // The ends: the objects' positions when set, else these points in this object's space.
    eng::Ref<eng::GameObject> startTransform;
    eng::Ref<eng::GameObject> endTransform;
    Vector3 startPoint;
    Vector3 endPoint{0, 0, 1};
    bool bidirectional = true;
    float width = 0;
    int area = kWalkableArea;

    Vector3 StartPosition() const;
    Vector3 EndPosition() const;
    NavMeshLinkData Data() const;

    // Rebakes the mesh (at its next use) after fields were changed by code.
    void UpdateLink();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace nav
