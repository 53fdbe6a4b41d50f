#pragma once
// Log-friendly text of the math types: "(1.0, 2.0, 3.0)" with one decimal by default.
#include <string>

namespace core {

struct Vector2;
struct Vector3;
struct Vector4;
struct Vector2Int;
struct Vector3Int;
struct Quaternion;
struct Color;
struct Bounds;
struct Rect;

std::string ToString(const Vector2& v, int decimals = 1);
std::string ToString(const Vector3& v, int decimals = 1);
std::string ToString(const Vector4& v, int decimals = 1);
std::string ToString(const Vector2Int& v);
std::string ToString(const Vector3Int& v);
std::string ToString(const Quaternion& q, int decimals = 1);
// "RGBA(1.000, 0.500, 0.000, 1.000)".
std::string ToString(const Color& c, int decimals = 3);
// "Center: (0.0, 1.0, 0.0), Extents: (0.5, 0.5, 0.5)".
std::string ToString(const Bounds& b, int decimals = 1);
// "(x:0.0, y:0.0, width:100.0, height:50.0)".
std::string ToString(const Rect& r, int decimals = 1);

}  // namespace core
