#pragma once
// The root of a UI tree (it covers the screen) and groups that fade and gate parts of it.
#include "platform/engine/Component.h"

namespace eng {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // higher is drawn on top
    float scaleFactor = 1;
    // No canvas above it.
    bool isRootCanvas() const;
    Canvas* rootCanvas();

protected:
    void OnLifecycle(LifecycleEvent event) override;
};

class CanvasGroup final : public Behaviour {
public:
    float alpha() const { return m_alpha; }
    void SetAlpha(float a);  // clamped to [0, 1]
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

private:
    float m_alpha = 1;
};

// Whether the groups above `object` (and on it) let it be used and hit.
bool GroupsAllowInteraction(const GameObject& object);
bool GroupsBlockRaycasts(const GameObject& object);
// The product of the groups' alpha values.
float GroupAlpha(const GameObject& object);

}  // namespace eng
