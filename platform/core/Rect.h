#pragma once
// 2-D rectangle from a corner (x, y) and a size; used by UI layout and screen-space checks.
#include "platform/core/Vector2.h"

namespace core {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    // A negative width or height extends the rectangle the other way from (x, y).
    constexpr float xMin() const { return width < 0.0f ? x + width : x; }
    constexpr float xMax() const { return width < 0.0f ? x : x + width; }
    constexpr float yMin() const { return height < 0.0f ? y + height : y; }
    constexpr float yMax() const { return height < 0.0f ? y : y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // The minimum edges are inside and the maximum edges outside, so neighbours never share a point.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
    }
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    // (0,0) at the minimum corner, (1,1) at the maximum one.
    constexpr Vector2 NormalizedToPoint(Vector2 n) const {
        return {xMin() + (xMax() - xMin()) * n.x, yMin() + (yMax() - yMin()) * n.y};
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) {
    return !(a == b);
}

}  // namespace core
