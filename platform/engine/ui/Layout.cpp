/*
 * Computes positions for the children of layout groups and for the content of scroll areas. Both
 * pin the rectangle's anchors to its parent's top-left corner and then derive the anchored
 * position from size and pivot, with y growing upward, so moving down means a negative y. Layout
 * writes the children's rectangles, while PreferredSize only measures them. A scroll area stores a
 * normalized position and turns it into an offset whenever it changes or the component is enabled.
 */
#include "platform/engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/UiObjects.h"

namespace eng {
namespace {

// Direct children in order; those switched off or without a rectangle are left out and so leave no
// gap.
std::vector<RectTransform*> LaidOutChildren(const Transform& t) {
    std::vector<RectTransform*> out;
    for (Transform* child : t.children()) {
        if (!child->gameObject().activeSelf()) continue;
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) out.push_back(rt);
    }
    return out;
}

// Puts the child's top-left corner at `topLeft` (relative to the parent's top-left corner).
void Place(RectTransform& rt, Vector2 topLeft, Vector2 size) {
    // With both anchors on one point, sizeDelta is the full size and anchoredPosition is the
    // pivot's offset from that point.
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.sizeDelta = size;
    // A 100 x 40 child with a centred pivot and topLeft (10, -20) gets (60, -40).
    rt.anchoredPosition = {topLeft.x + size.x * rt.pivot.x, topLeft.y - size.y * (1 - rt.pivot.y)};
}

}  // namespace

void LayoutGroup::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake) UiObjects::Of(world()).layouts.emplace_back(this);
}

void LayoutGroup::Layout() {
    auto* self = GetComponent<RectTransform>();
    const float innerWidth = self ? self->rect().width - padding.left - padding.right : 0;
    const float innerHeight = self ? self->rect().height - padding.top - padding.bottom : 0;
    float cursor = 0;
    int columns = constraintCount;
    if (kind == LayoutKind::Grid && columns <= 0) {
        // n cells need only n - 1 gaps, so one gap is added to the width before dividing: 320 wide
        // with cells of 100 and gaps of 10 gives 330 / 110 = 3 columns. A step of zero or less
        // falls back to one column, which avoids a division by zero.
        columns = cellSize.x + gridSpacing.x > 0
                      ? std::max(1, static_cast<int>(std::floor((innerWidth + gridSpacing.x) /
                                                                (cellSize.x + gridSpacing.x))))
                      : 1;
    }
    int index = 0;
    for (RectTransform* rt : LaidOutChildren(transform())) {
        Vector2 size = rt->rect().size();
        switch (kind) {
            case LayoutKind::Vertical:
                if (childControlWidth) size.x = innerWidth;
                Place(*rt, {padding.left, -(padding.top + cursor)}, size);
                // With top padding 5, spacing 10 and children 30 high, the tops land at -5 and
                // -45.
                cursor += size.y + spacing;
                break;
            case LayoutKind::Horizontal:
                if (childControlHeight) size.y = innerHeight;
                Place(*rt, {padding.left + cursor, -padding.top}, size);
                cursor += size.x + spacing;
                break;
            case LayoutKind::Grid: {
                // Cells fill row by row: with 3 columns, index 4 goes to column 1, row 1. The
                // child's own size is replaced by cellSize.
                const int col = index % columns, row = index / columns;
                Place(*rt,
                      {padding.left + col * (cellSize.x + gridSpacing.x),
                       -(padding.top + row * (cellSize.y + gridSpacing.y))},
                      cellSize);
                break;
            }
        }
        ++index;
    }
}

Vector2 LayoutGroup::PreferredSize() const {
    float w = 0, h = 0;
    const auto kids = LaidOutChildren(transform());
    // The empty check matters because size() - 1 is unsigned and would wrap to a huge number.
    const float gaps = kids.empty() ? 0 : spacing * static_cast<float>(kids.size() - 1);
    for (RectTransform* rt : kids) {
        const Vector2 s = rt->rect().size();
        if (kind == LayoutKind::Vertical) {
            w = std::max(w, s.x);
            h += s.y;
        } else {
            w += s.x;
            h = std::max(h, s.y);
        }
    }
    if (kind == LayoutKind::Vertical) h += gaps;
    if (kind == LayoutKind::Horizontal) w += gaps;
    if (kind == LayoutKind::Grid) {
        const int n = static_cast<int>(kids.size());
        // Without a fixed column count the grid is measured as a single row, whereas Layout wraps
        // it to the inner width.
        const int cols = constraintCount > 0 ? constraintCount : std::max(1, n);
        // Rounds up: 7 children in 3 columns need 3 rows.
        const int rows = (n + cols - 1) / cols;
        w = cols * cellSize.x + std::max(0, cols - 1) * gridSpacing.x;
        h = rows * cellSize.y + std::max(0, rows - 1) * gridSpacing.y;
    }
    return {w + padding.left + padding.right, h + padding.top + padding.bottom};
}

// Ignores NaN and infinity. The content is moved before listeners hear of the change, and a
// position that clamps to the current one raises nothing.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const Vector2 clamped{std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    if (clamped == m_position) return;
    m_position = clamped;
    Apply();
    onValueChanged.Raise(m_position);
}

void ScrollRect::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Enable) Apply();  // content given after the position takes it now
}

void ScrollRect::Apply() {
    RectTransform* c = content.Get();
    RectTransform* view = viewport ? viewport.Get() : GetComponent<RectTransform>();
    if (!c || !view) return;
    const Vector2 viewSize = view->rect().size();
    const Vector2 contentSize = c->rect().size();
    // The part of the content that doesn't fit; zero on an axis where it fits, so the position has
    // no effect there.
    const Vector2 hidden{std::max(0.0f, contentSize.x - viewSize.x),
                         std::max(0.0f, contentSize.y - viewSize.y)};
    // The content hangs from its top-left corner; scrolling slides it left and up.
    c->anchorMin = c->anchorMax = {0, 1};
    Vector2 pos = c->anchoredPosition;
    // The anchored position at which the content's top-left corner meets its parent's.
    const Vector2 topLeftOffset{contentSize.x * c->pivot.x, -contentSize.y * (1 - c->pivot.y)};
    if (horizontal) pos.x = topLeftOffset.x - hidden.x * m_position.x;
    // Vertical position 1 is the top and 0 the bottom. Content 500 high in a view of 200 hides
    // 300; with the pivot at the top, position 0.25 gives y = 225. An axis that is switched off
    // keeps its coordinate.
    if (vertical) pos.y = topLeftOffset.y + hidden.y * (1 - m_position.y);
    c->anchoredPosition = pos;
}

}  // namespace eng
