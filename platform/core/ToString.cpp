/*
 * Turns the math types into short text for logs. Float vectors, quaternions and colours pass their
 * components through Tuple, which formats each one with Number and adds brackets and commas. Rect
 * calls Number directly because its fields carry labels, and the integer vectors use
 * std::to_string and take no decimals setting. The includes supply the full types, since the
 * header only forward-declares them.
 */
#include "platform/core/ToString.h"

#include <initializer_list>

#include "platform/core/Bounds.h"
#include "platform/core/Color.h"
#include "platform/core/Format.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector2Int.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector3Int.h"
#include "platform/core/Vector4.h"

namespace core {

namespace {

std::string Number(float v, int decimals) {
    // FormatNumber prints -0.0 as 0.0, which keeps logs of near-zero values stable.
    std::string spec = "F";
    // A negative count is treated as 0, so the spec is F plus a non-negative number: 2 gives F2,
    // -3 gives F0.
    spec += std::to_string(decimals < 0 ? 0 : decimals);
    return FormatNumber(static_cast<double>(v), spec);
}

std::string Tuple(std::initializer_list<float> values, int decimals) {
    std::string out = "(";
    bool first = true;
    for (float v : values) {
        // The separator goes before every value but the first, so none trails: 1 and 2 give (1.0,
        // 2.0) with one decimal.
        if (!first) out += ", ";
        out += Number(v, decimals);
        first = false;
    }
    return out + ")";
}

}  // namespace

std::string ToString(const Vector2& v, int decimals) {
    return Tuple({v.x, v.y}, decimals);
}
std::string ToString(const Vector3& v, int decimals) {
    return Tuple({v.x, v.y, v.z}, decimals);
}
std::string ToString(const Vector4& v, int decimals) {
    return Tuple({v.x, v.y, v.z, v.w}, decimals);
}
// Prints the raw x, y, z, w components, not angles.
std::string ToString(const Quaternion& q, int decimals) {
    return Tuple({q.x, q.y, q.z, q.w}, decimals);
}

std::string ToString(const Vector2Int& v) {
    std::string out = "(";
    out += std::to_string(v.x);
    out += ", ";
    out += std::to_string(v.y);
    out += ")";
    return out;
}

std::string ToString(const Vector3Int& v) {
    std::string out = "(";
    out += std::to_string(v.x);
    out += ", ";
    out += std::to_string(v.y);
    out += ", ";
    out += std::to_string(v.z);
    out += ")";
    return out;
}

std::string ToString(const Color& c, int decimals) {
    std::string out = "RGBA";
    out += Tuple({c.r, c.g, c.b, c.a}, decimals);
    return out;
}

std::string ToString(const Bounds& b, int decimals) {
    std::string out = "Center: ";
    out += ToString(b.center, decimals);
    out += ", Extents: ";
    out += ToString(b.extents, decimals);
    return out;
}

// Prints the stored fields, so a negative width appears as negative instead of being resolved into
// minimum and maximum edges.
std::string ToString(const Rect& r, int decimals) {
    std::string out = "(x:";
    out += Number(r.x, decimals);
    out += ", y:";
    out += Number(r.y, decimals);
    out += ", width:";
    out += Number(r.width, decimals);
    out += ", height:";
    out += Number(r.height, decimals);
    out += ")";
    return out;
}

}  // namespace core
