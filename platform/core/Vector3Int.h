/*
 * Provides exact whole-number arithmetic on triples and the conversions to and from float
 * positions. Going to float is a plain cast, but coming back requires a choice between FloorToInt,
 * which finds the containing cell, and RoundToInt, which finds the nearest grid point. Products
 * and sums stay in int, so very large coordinates can overflow.
 */
#pragma once
// Integer grid coordinates in three dimensions (voxels, navigation tiles).
#include <cmath>

#include "platform/core/Vector3.h"

namespace core {

struct Vector3Int {
    int x = 0;
    int y = 0;
    int z = 0;

    // The values are defined after the struct, once the type is complete.
    static const Vector3Int zero;
    static const Vector3Int one;
    static const Vector3Int up;
    static const Vector3Int down;
    static const Vector3Int left;
    static const Vector3Int right;
    static const Vector3Int forward;
    static const Vector3Int back;

    // With 32-bit int the sum fits while each component stays within 26754 in size. Magnitude and
    // Distance go through this sum, so the same limit applies to them, for Distance on the
    // differences.
    constexpr int sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    // Whole numbers beyond 16777216 may be rounded, as float cannot hold them all.
    constexpr Vector3 ToVector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    static constexpr Vector3Int Scale(Vector3Int a, Vector3Int b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3Int Min(Vector3Int a, Vector3Int b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3Int Max(Vector3Int a, Vector3Int b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    // Subtracts in int before converting, so nearby points far from the origin keep their exact
    // difference.
    static float Distance(Vector3Int a, Vector3Int b) {
        return Vector3Int{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude();
    }
    // Flooring before the cast matters below zero: -0.2 gives -1, whereas the cast alone would
    // give 0 and merge the cells on both sides of the origin.
    static Vector3Int FloorToInt(Vector3 v) {
        return {static_cast<int>(std::floor(v.x)), static_cast<int>(std::floor(v.y)),
                static_cast<int>(std::floor(v.z))};
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The rounded value must fit in an
    // int.
    static Vector3Int RoundToInt(Vector3 v) {
        return {static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)),
                static_cast<int>(std::lround(v.z))};
    }
};

inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};
inline constexpr Vector3Int Vector3Int::up{0, 1, 0};
inline constexpr Vector3Int Vector3Int::down{0, -1, 0};
inline constexpr Vector3Int Vector3Int::left{-1, 0, 0};
inline constexpr Vector3Int Vector3Int::right{1, 0, 0};
inline constexpr Vector3Int Vector3Int::forward{0, 0, 1};
inline constexpr Vector3Int Vector3Int::back{0, 0, -1};

constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3Int operator-(Vector3Int a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3Int operator*(Vector3Int a, int s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3Int operator*(int s, Vector3Int a) {
    return {a.x * s, a.y * s, a.z * s};
}
// Integer division, truncating towards zero.
constexpr Vector3Int operator/(Vector3Int a, int s) {
    // A negative coordinate is not floored: -5 / 4 gives -1, so -5 and 5 both end up one cell from
    // zero. The divisor must not be zero.
    return {a.x / s, a.y / s, a.z / s};
}
constexpr bool operator==(Vector3Int a, Vector3Int b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(Vector3Int a, Vector3Int b) {
    return !(a == b);
}

}  // namespace core
