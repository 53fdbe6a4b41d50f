/*
 * Works out where a UI rectangle lies on the screen. ScreenRect climbs the ancestors through
 * ParentScreenRect until it meets a root canvas or runs out of rectangles, both of which give the
 * whole screen, and RectIn then places each level inside the one above. Nothing is cached, so a
 * changed anchor or size shows in the next call. The setters work backwards from the same screen
 * rectangles to the stored fields.
 */
#include "platform/engine/ui/RectTransform.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/ui/Canvas.h"

namespace eng {

RectTransform* RectTransform::ParentRect() const {
    // An ancestor without a rectangle passes its parent's through.
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (auto* rt = p->gameObject().GetComponent<RectTransform>()) return rt;
    return nullptr;
}

core::Rect RectTransform::ParentScreenRect() const {
    if (RectTransform* p = ParentRect()) return p->ScreenRect();
    const ScreenState& s = Screen::Of(world());
    return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

core::Rect RectTransform::ScreenRect() const {
    // A root canvas is the screen, whatever its own fields say.
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        const ScreenState& s = Screen::Of(world());
        return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    }
    return RectIn(ParentScreenRect());
}

// The anchors span a box in the parent, sizeDelta grows it, and the pivot decides which point of
// the result sits at anchoredPosition. In an 800 by 600 parent at (0,0), with default anchors,
// pivot and size and anchoredPosition (10,0), the pivot lands at (410,300) and the corner at
// (360,250).
core::Rect RectTransform::RectIn(const core::Rect& parent) const {
    const Vector2 pmin{parent.xMin(), parent.yMin()};
    const Vector2 psize{parent.xMax() - parent.xMin(), parent.yMax() - parent.yMin()};
    const Vector2 aMin = pmin + Vector2::Scale(psize, anchorMin);
    const Vector2 aMax = pmin + Vector2::Scale(psize, anchorMax);
    const Vector2 size = (aMax - aMin) + sizeDelta;
    const Vector2 pivotPos = aMin + Vector2::Scale(aMax - aMin, pivot) + anchoredPosition;
    const Vector2 corner = pivotPos - Vector2::Scale(size, pivot);
    return {corner.x, corner.y, size.x, size.y};
}

Vector2 RectTransform::ScreenPivot() const {
    const core::Rect r = ScreenRect();
    return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

core::Rect RectTransform::rect() const {
    const core::Rect r = ScreenRect();
    return {-r.width * pivot.x, -r.height * pivot.y, r.width, r.height};
}

void RectTransform::SetScreenPosition(Vector2 screenPoint) {
    // The pivot moves one for one with anchoredPosition, so adding the gap closes it.
    anchoredPosition += screenPoint - ScreenPivot();
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    const core::Rect parent = ParentScreenRect();
    if (horizontal) {
        // Inverts the size sum in RectIn: 300 wide in an 800 wide parent with anchors 0 to 1
        // stores -500.
        sizeDelta.x = size - parent.width * (anchorMax.x - anchorMin.x);
    } else {
        sizeDelta.y = size - parent.height * (anchorMax.y - anchorMin.y);
    }
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera*, Vector2& localPoint) {
    localPoint = screenPoint - rect.ScreenPivot();
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera*) {
    return rect.ScreenRect().Contains(screenPoint);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (!camera) camera = Camera::current();
    if (!camera) return {};
    const Vector3 p = camera->WorldToScreenPoint(worldPoint);
    return {p.x, p.y};
}

}  // namespace eng
