/*
 * Resolves a link's ends to world space and reports enabling, disabling and updates to NavWorld,
 * which rebakes at the next query.
 */
#include "platform/nav/NavMeshLink.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavWorld.h"

namespace nav {

Vector3 NavMeshLink::StartPosition() const {
    if (eng::GameObject* o = startTransform.Get()) return o->transform().position();
    return transform().TransformPoint(startPoint);
}

Vector3 NavMeshLink::EndPosition() const {
    if (eng::GameObject* o = endTransform.Get()) return o->transform().position();
    return transform().TransformPoint(endPoint);
}

// Ends are resolved at the moment of the call, so a bake uses where the objects stand then.
NavMeshLinkData NavMeshLink::Data() const {
    return {StartPosition(), EndPosition(), bidirectional, width, area};
}

void NavMeshLink::UpdateLink() {
    NavWorld::Of(world()).LinksChanged();
}

void NavMeshLink::OnEnable() {
    NavWorld::Of(world()).LinksChanged();
}

void NavMeshLink::OnDisable() {
    NavWorld::Of(world()).LinksChanged();
}

}  // namespace nav
