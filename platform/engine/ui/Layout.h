#pragma once
// Layout groups place their active children in order (a column, a row or a grid) from the top-left
// corner; a scroll rect moves its content by a normalised position.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace eng {

class RectTransform;

enum class LayoutKind { Vertical, Horizontal, Grid };

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup final : public Behaviour {
public:
    LayoutKind kind = LayoutKind::Vertical;
    RectOffset padding;
    float spacing = 0;                // between children (vertical and horizontal)
    Vector2 gridSpacing;              // grid: between columns and rows
    Vector2 cellSize{100, 100};       // grid: every child takes this size
    int constraintCount = 0;          // grid: columns; 0 fits as many as the width allows
    bool childControlWidth = false;   // column: children take the group's inner width
    bool childControlHeight = false;  // row: children take the group's inner height

    // Places the children now (the event system also does it every frame).
    void Layout();
    // Width and height the children need, with padding.
    Vector2 PreferredSize() const;

protected:
    void OnLifecycle(LifecycleEvent event) override;
};

class ScrollRect final : public Behaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // the object's own rectangle when empty
    bool horizontal = true;
    bool vertical = true;
    Event<Vector2> onValueChanged;

    // (0,0) shows the bottom-left of the content, (1,1) its top-right.
    Vector2 normalizedPosition() const { return m_position; }
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return m_position.x; }
    float verticalNormalizedPosition() const { return m_position.y; }
    void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, m_position.y}); }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({m_position.x, y}); }

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    void Apply();
    Vector2 m_position{0, 1};
};

}  // namespace eng
