/*
 * Finds the root of nested canvases and combines the canvas groups that apply to an object. Both
 * walk up the transform parents. The group queries share ForEachGroup, which goes from the object
 * outwards and decides where the walk ends, while each query supplies how to combine the values.
 */
#include "platform/engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/UiObjects.h"

namespace eng {

void Canvas::OnLifecycle(LifecycleEvent event) {
    if (event != LifecycleEvent::Awake) return;
    InstallUi(world());  // a canvas needs pointer events and layouts
    UiObjects::Of(world()).canvases.emplace_back(this);
}

bool Canvas::isRootCanvas() const {
    // Canvases that are switched off count too, since enabled is not checked.
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (auto* c = p->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

void CanvasGroup::SetAlpha(float a) {
    // Infinities and NaN are ignored and leave the old alpha; 1.5 becomes 1.
    if (std::isfinite(a)) m_alpha = std::clamp(a, 0.0f, 1.0f);
}

namespace {
template <typename F>
void ForEachGroup(const GameObject& object, F&& fn) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (auto* g : t->gameObject().GetComponents<CanvasGroup>()) {
            // A disabled group is skipped entirely, including its ignoreParentGroups.
            if (!g->enabled()) continue;
            if (!fn(*g) || g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

bool GroupsAllowInteraction(const GameObject& object) {
    bool ok = true;
    // The assignment is also the return value, so the first group that says no ends the walk.
    ForEachGroup(object, [&](const CanvasGroup& g) { return ok = g.interactable; });
    return ok;
}

bool GroupsBlockRaycasts(const GameObject& object) {
    bool ok = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
    return ok;
}

float GroupAlpha(const GameObject& object) {
    float a = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // Two nested groups at 0.5 give 0.25.
        a *= g.alpha();
        return true;
    });
    return a;
}

}  // namespace eng
