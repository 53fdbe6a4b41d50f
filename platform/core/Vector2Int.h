/*
 * Provides exact integer arithmetic on pairs, with explicit conversions to and from the float
 * vector. Lengths and distances are computed in int first and become float only for the square
 * root, so int range limits apply to them.
 */
#pragma once
// Integer grid coordinates in two dimensions (cells, pixel sizes).
#include <cmath>

#include "platform/core/Vector2.h"

namespace core {

struct Vector2Int {
    int x = 0;
    int y = 0;

    static const Vector2Int zero;
    static const Vector2Int one;
    static const Vector2Int up;
    static const Vector2Int down;
    static const Vector2Int left;
    static const Vector2Int right;

    // The sum is an int: with 32-bit int it fits while both components stay within 32767 in size,
    // and larger ones can overflow.
    constexpr int sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    // A float holds whole numbers exactly only up to 16777216, so larger coordinates may be
    // rounded.
    constexpr Vector2 ToVector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    static constexpr Vector2Int Scale(Vector2Int a, Vector2Int b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2Int Min(Vector2Int a, Vector2Int b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2Int Max(Vector2Int a, Vector2Int b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    static float Distance(Vector2Int a, Vector2Int b) { return Vector2Int{a.x - b.x, a.y - b.y}.magnitude(); }
    // Rounds down before the cast, which alone would truncate towards zero: -0.5 gives -1, not 0,
    // so cells keep equal width across the origin. The value must fit in an int.
    static Vector2Int FloorToInt(Vector2 v) {
        return {static_cast<int>(std::floor(v.x)), static_cast<int>(std::floor(v.y))};
    }
    // Rounds towards positive infinity: 1.2 gives 2 and -1.2 gives -1.
    static Vector2Int CeilToInt(Vector2 v) {
        return {static_cast<int>(std::ceil(v.x)), static_cast<int>(std::ceil(v.y))};
    }
};

inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector2Int Vector2Int::up{0, 1};
inline constexpr Vector2Int Vector2Int::down{0, -1};
inline constexpr Vector2Int Vector2Int::left{-1, 0};
inline constexpr Vector2Int Vector2Int::right{1, 0};

constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2Int operator-(Vector2Int a) {
    return {-a.x, -a.y};
}
constexpr Vector2Int operator*(Vector2Int a, int s) {
    return {a.x * s, a.y * s};
}
constexpr Vector2Int operator*(int s, Vector2Int a) {
    return {a.x * s, a.y * s};
}
// Integer division, truncating towards zero.
constexpr Vector2Int operator/(Vector2Int a, int s) {
    // Differs from FloorToInt for negative values: -7 / 2 gives -3, while flooring -3.5 gives -4.
    // The divisor must not be zero.
    return {a.x / s, a.y / s};
}
constexpr bool operator==(Vector2Int a, Vector2Int b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Vector2Int a, Vector2Int b) {
    return !(a == b);
}

}  // namespace core
