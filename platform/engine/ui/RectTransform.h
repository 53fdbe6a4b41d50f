#pragma once
// The layout rectangle of a UI object, beside its Transform: anchors in the parent's rectangle, a
// pivot, an anchored position and a size. Screen rectangles are in pixels with (0,0) at the lower
// left; a root canvas covers the screen.
#include "platform/core/Rect.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Camera;

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;     // of the pivot, from the anchors' reference point
    Vector2 sizeDelta{100, 100};  // size beyond the anchors' span

    // The rectangle in local coordinates (around the pivot), as the UI reports it.
    core::Rect rect() const;
    core::Rect ScreenRect() const;
    // This rectangle placed in a parent rectangle given in screen pixels.
    core::Rect RectIn(const core::Rect& parentScreenRect) const;
    Vector2 ScreenPivot() const;
    // Moves the pivot to `screenPoint`, keeping the anchors.
    void SetScreenPosition(Vector2 screenPoint);
    void SetSizeWithCurrentAnchors(bool horizontal, float size);
    RectTransform* ParentRect() const;

private:
    core::Rect ParentScreenRect() const;
};

struct RectTransformUtility {
    // The point relative to the rectangle's pivot; false when it cannot be placed.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const Camera* camera = nullptr);
    // Through `camera`, or the current camera when null; (0,0) when there is none.
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

}  // namespace eng
