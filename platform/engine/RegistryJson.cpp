/*
 * Converts JSON to C++ values and back, guided by the registry's field descriptions. When reading,
 * ReadFields matches keys to fields, ReadField picks how each one is stored, and ReadValue
 * switches on the value's kind, calling itself or ReadFields for nested data. A null target runs
 * the same checks without storing anything, so content can be validated before objects exist. On
 * failure `error` holds the message and `where` the path to the bad value, built from the inside
 * out as the calls return. WriteFields and WriteValue take the same route in the other direction.
 */
#include "platform/engine/RegistryJson.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace eng::content {

namespace {

// Returns false so that a caller can report and leave in one statement.
bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Joins an outer path part with what an inner read reported.
void Prefix(std::string& where, const std::string& part) {
    // An index joins without a dot, a name with one. A bad "x" in the third element of field
    // "path" grows from "x" to "[2].x" to "path[2].x".
    if (where.empty()) {
        where = part;
    } else if (where.front() == '[') {
        where = part + where;
    } else {
        where = part + "." + where;
    }
}

// Reads any JSON number as a double, plus the strings that stand for infinity. On failure `out`
// keeps its value.
bool ReadNumber(const Json& v, double& out, std::string& error) {
    if (v.is_number()) {
        out = v.get<double>();
        return true;
    }
    // Infinite curve tangents have no JSON number.
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "inf" || s == "+inf") return out = INFINITY, true;
        if (s == "-inf") return out = -INFINITY, true;
    }
    return Fail(error, "expected a number, got " + JsonTypeName(v));
}

bool ReadFloat(const Json& v, float& out, std::string& error) {
    double d = 0;
    if (!ReadNumber(v, d, error)) return false;
    // Infinities pass on purpose, as they convert to float infinities. A finite double beyond the
    // largest float must be refused first, because converting it has no defined result.
    if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38)
        return Fail(error, "number out of range for a float");
    out = static_cast<float>(d);
    return true;
}

// Accepts a whole number within the limits, whichever way the parser stored it. The upper limit is
// unsigned so that it can also describe unsigned 64-bit fields, whose maximum does not fit in
// int64_t.
bool ReadInteger(const Json& v, int64_t minValue, uint64_t maxValue, int64_t& out, std::string& error) {
    // Tested first because the parser's integer check below is also true for unsigned numbers.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > maxValue) return Fail(error, "number " + std::to_string(u) + " is out of range");
        out = static_cast<int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        // The sign is checked before the cast: -1 as an unsigned number would be
        // 18446744073709551615 and seem too large.
        if (i < minValue || (i > 0 && static_cast<uint64_t>(i) > maxValue))
            return Fail(error, "number " + std::to_string(i) + " is out of range");
        out = i;
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 3.0 is accepted as 3, while 3.5 is refused rather than rounded.
        if (d != std::floor(d)) return Fail(error, "expected a whole number, got " + v.dump());
        if (d < static_cast<double>(minValue) || d > static_cast<double>(maxValue))
            return Fail(error, "number " + v.dump() + " is out of range");
        out = static_cast<int64_t>(d);
        return true;
    }
    return Fail(error, "expected a whole number, got " + JsonTypeName(v));
}

// [a, b, ...] or {"x": a, ...}: `names` are the component keys; an array holds between minCount
// and names.size() entries. `one` reads a single entry into its slot.
template <typename T, typename ReadOne>
bool ReadComponents(const Json& v, std::initializer_list<const char*> names, size_t minCount, T* out,
                    ReadOne&& one, std::string& error, std::string& where) {
    const size_t n = names.size();
    if (v.is_array()) {
        // A colour passes 3 with four names, so two entries give "expected 3-4 numbers, got 2".
        // When both limits are equal only one number is shown.
        if (v.size() < minCount || v.size() > n)
            return Fail(error, "expected " + std::to_string(minCount) +
                                   (minCount == n ? "" : "-" + std::to_string(n)) + " numbers, got " +
                                   std::to_string(v.size()));
        // Slots past the end of a short array are not touched, so the caller must fill `out` with
        // defaults beforehand.
        for (size_t i = 0; i < v.size(); ++i) {
            if (!one(v[i], out[i])) return where = "[" + std::to_string(i) + "]", false;
        }
        return true;
    }
    if (v.is_object()) {
        // The object form has no minimum: {"y": 2} read as a Vector3 over zeros gives (0, 2, 0).
        // Only keys outside `names` are errors.
        for (auto it = v.begin(); it != v.end(); ++it) {
            size_t i = 0;
            // Finds the slot by the key's position in `names`; reaching n means that no name
            // matched.
            for (const char* name : names) {
                if (it.key() == name) break;
                ++i;
            }
            if (i == n) return where = it.key(), Fail(error, "unknown component");
            if (!one(it.value(), out[i])) return where = it.key(), false;
        }
        return true;
    }
    return Fail(error, "expected an array or an object, got " + JsonTypeName(v));
}

bool ReadFloats(const Json& v, std::initializer_list<const char*> names, size_t minCount, float* out,
                std::string& error, std::string& where) {
    // Entries that cannot be read as floats report through the same `error`, and ReadComponents
    // adds which entry it was.
    auto one = [&](const Json& item, float& dst) { return ReadFloat(item, dst, error); };
    return ReadComponents(v, names, minCount, out, one, error, where);
}

// Integer vectors take every component when given as an array.
bool ReadInts(const Json& v, std::initializer_list<const char*> names, int64_t minValue, uint64_t maxValue,
              int* out, std::string& error, std::string& where) {
    auto one = [&](const Json& item, int& dst) {
        int64_t i = 0;
        if (!ReadInteger(item, minValue, maxValue, i, error)) return false;
        // The narrowing loses nothing as long as callers pass limits that fit in an int, as the
        // callers here do.
        dst = static_cast<int>(i);
        return true;
    };
    return ReadComponents(v, names, names.size(), out, one, error, where);
}

bool ParseHexColor(const std::string& s, float out[4]) {
    // A hash sign with six digits makes 7 characters, and with eight digits, including alpha, 9.
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Every digit is checked up front, since stoi would throw on some bad input and accept a sign
    // or a space in other cases. The unsigned cast keeps bytes above 127 from reaching isxdigit as
    // negative numbers.
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    // Opaque by default; an eight-digit colour overwrites it in the loop.
    out[3] = 1.0f;
    // Takes two digits a turn. "#FF8000" gives 255, 128 and 0, stored as 1, about 0.502 and 0, and
    // the loop ends before alpha because 7 < 7 is false.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i)
        out[i] = static_cast<float>(std::stoi(s.substr(1 + i * 2, 2), nullptr, 16)) / 255.0f;
    return true;
}

// Takes a hex string, an array of three or four floats, or an object with r, g, b and a. Channels
// missing from the last two keep what the caller put in `out`, which is how alpha stays opaque.
bool ReadColor(const Json& v, float out[4], std::string& error, std::string& where) {
    if (v.is_string()) {
        if (ParseHexColor(v.get_ref<const std::string&>(), out)) return true;
        return Fail(error,
                    "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + v.get<std::string>() + "\"");
    }
    return ReadFloats(v, {"r", "g", "b", "a"}, 3, out, error, where);
}

bool ReadEnum(const ReadContext& context, const ValueType& type, const Json& v, void* target,
              std::string& error) {
    // Without a registered entry, names cannot be resolved, but plain numbers still can.
    const EnumEntry* e = context.registry ? context.registry->FindEnum(std::type_index(*type.type)) : nullptr;
    int64_t value = 0;
    if (v.is_string()) {
        const auto& name = v.get_ref<const std::string&>();
        const int64_t* found = e ? e->Find(name) : nullptr;
        if (!found) {
            return Fail(error, "unknown value " + Quoted(name) +
                                   (e ? " of enum " + e->name : " (the enum has no names)"));
        }
        value = *found;
    } else if (v.is_number()) {
        // A number is checked against the limits of the enum's value type only, not against the
        // registered names, so a value without a name is accepted.
        if (!ReadInteger(v, type.minInt, type.maxInt, value, error)) return false;
    } else {
        return Fail(error, "expected an enum name or number, got " + JsonTypeName(v));
    }
    if (target) type.setInt(target, value);
    return true;
}

bool ReadKeyframe(const Json& v, core::Keyframe& k, std::string& error, std::string& where) {
    // Time and value are required in the array form and tangents default to 0: [0, 1] is a key at
    // time 0 with value 1 and flat tangents.
    float f[4] = {0, 0, 0, 0};
    if (!ReadFloats(v, {"time", "value", "inTangent", "outTangent"}, 2, f, error, where)) return false;
    k = {f[0], f[1], f[2], f[3]};
    return true;
}

bool ReadWrapMode(const ReadContext& context, const Json& v, core::CurveWrapMode& out, std::string& error) {
    static constexpr std::pair<const char*, core::CurveWrapMode> kModes[] = {
        {"Clamp", core::CurveWrapMode::Clamp},
        {"Loop", core::CurveWrapMode::Loop},
        {"PingPong", core::CurveWrapMode::PingPong}};
    // The match is exact, including case. Anything that is not a string falls through to the
    // error.
    if (v.is_string())
        for (auto& [n, m] : kModes)
            if (v.get_ref<const std::string&>() == n) return out = m, true;
    return Fail(error, "expected \"Clamp\", \"Loop\" or \"PingPong\", got " + v.dump());
}

bool ReadCurve(const ReadContext& context, const Json& v, core::AnimationCurve* target, std::string& error,
               std::string& where) {
    // A curve is either a bare array of keys, with both wrap modes left at Clamp, or an object
    // that holds the keys and the modes.
    const Json* keys = &v;
    core::CurveWrapMode pre = core::CurveWrapMode::Clamp, post = core::CurveWrapMode::Clamp;
    if (v.is_object()) {
        // Cleared so that an object without "keys" can be told from one that has them.
        keys = nullptr;
        for (auto it = v.begin(); it != v.end(); ++it) {
            bool ok = true;
            if (it.key() == "keys") {
                keys = &it.value();
            } else if (it.key() == "preWrapMode") {
                ok = ReadWrapMode(context, it.value(), pre, error);
            } else if (it.key() == "postWrapMode") {
                ok = ReadWrapMode(context, it.value(), post, error);
            } else {
                ok = Fail(error, "unknown key");
            }
            if (!ok) return where = it.key(), false;
        }
        if (!keys) return true;
    }
    if (!keys->is_array()) return Fail(error, "expected an array of keys, got " + JsonTypeName(*keys));
    // Keys are gathered in a local list, so a bad key leaves the target curve as it was.
    std::vector<core::Keyframe> list(keys->size());
    for (size_t i = 0; i < keys->size(); ++i) {
        if (!ReadKeyframe((*keys)[i], list[i], error, where)) {
            Prefix(where, "[" + std::to_string(i) + "]");
            // Only the object form has a "keys" level to name: a bad time in the third key is
            // "keys[2].time" there, but "[2].time" for a bare array.
            if (keys != &v) Prefix(where, "keys");
            return false;
        }
    }
    if (target) {
        target->SetKeys(std::move(list));
        target->SetWrapModes(pre, post);
    }
    return true;
}

bool ReadGradient(const ReadContext& context, const Json& v, core::Gradient* target, std::string& error,
                  std::string& where) {
    if (!v.is_object())
        return Fail(error, "expected an object with colorKeys and alphaKeys, got " + JsonTypeName(v));
    // Both lists and the mode are collected here and reach the target only once the whole object
    // has been read.
    std::vector<core::GradientColorKey> colors;
    std::vector<core::GradientAlphaKey> alphas;
    core::GradientMode mode = core::GradientMode::Blend;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const Json& item = it.value();
        bool ok = true;
        if (it.key() == "mode") {
            // Comparing a JSON value with text is false for every non-string, so a number or null
            // ends in the error branch.
            if (item == "Blend") {
                mode = core::GradientMode::Blend;
            } else if (item == "Fixed") {
                mode = core::GradientMode::Fixed;
            } else {
                ok = Fail(error, "expected \"Blend\" or \"Fixed\", got " + item.dump());
            }
        } else if (it.key() == "colorKeys" || it.key() == "alphaKeys") {
            bool isColor = it.key() == "colorKeys";
            if (!item.is_array()) {
                ok = Fail(error, "expected an array, got " + JsonTypeName(item));
            }
            // The loop tests `ok` first, so a value that was not an array is never walked.
            for (size_t i = 0; ok && i < item.size(); ++i) {
                const Json& key = item[i];
                // Defaults for parts a key leaves out: white, alpha 1 and time 0.
                float f[4] = {1, 1, 1, 1};
                float time = 0, alpha = 1;
                if (!key.is_object()) {
                    ok = Fail(error, "expected an object, got " + JsonTypeName(key));
                }
                // `ok` also guards this loop, because asking for the key of an iterator over a
                // non-object throws.
                for (auto k = key.begin(); ok && k != key.end(); ++k) {
                    if (k.key() == "time") {
                        ok = ReadFloat(k.value(), time, error);
                    } else if (isColor && k.key() == "color") {
                        ok = ReadColor(k.value(), f, error, where);
                    } else if (!isColor && k.key() == "alpha") {
                        ok = ReadFloat(k.value(), alpha, error);
                    } else {
                        ok = Fail(error, "unknown key");
                    }
                    // Each level adds its own part on the way out. A bad red channel in the second
                    // colour key becomes "color.r", then "[1].color.r", then
                    // "colorKeys[1].color.r".
                    if (!ok) Prefix(where, k.key());
                }
                if (!ok) {
                    Prefix(where, "[" + std::to_string(i) + "]");
                    break;
                }
                if (isColor) {
                    colors.push_back({core::Color{f[0], f[1], f[2], f[3]}, time});
                } else {
                    alphas.push_back({alpha, time});
                }
            }
        } else {
            ok = Fail(error, "unknown key");
        }
        if (!ok) return Prefix(where, it.key()), false;
    }
    // The gradient is replaced as a whole, so a list missing from the JSON becomes empty instead
    // of keeping its old keys.
    if (target) *target = core::Gradient(std::move(colors), std::move(alphas), mode);
    return true;
}

}  // namespace

// Parses text and turns the parser's exceptions into a false return with a message that names
// `file`.
bool ParseJson(const std::string& text, const std::string& file, Json& out, std::string& error) {
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::parse_error& e) {
        // Line and column, not the byte offset the parser gives.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        // Drops the library's own prefix, whose position would repeat the line and column. If the
        // phrase is not found, the message is kept whole.
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
        error = file + ": JSON syntax error at line " + std::to_string(line) + ", column " +
                std::to_string(column) + ": " + what;
        return false;
    } catch (const Json::exception& e) {
        // A number too large for a double, for one.
        error = file + ": " + e.what();
        return false;
    }
}

// `path` is what gets opened, while `file` is only the name shown in messages.
bool LoadJsonFile(const std::string& path, const std::string& file, Json& out, std::string& error) {
    // Binary mode avoids newline translation, so reported positions match the bytes on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, file + ": the file could not be read");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseJson(text.str(), file, out, error);
}

// The results carry their article, so they fit straight after "got " in a message.
std::string JsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        // The parser's three ways of storing a number make no difference to someone editing
        // content.
        case Json::value_t::number_float:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "a number";
        default:
            return "an unsupported value";
    }
}

namespace {

// Control characters as escapes; with quotes, also backslashes and single quotes.
std::string Escaped(std::string_view text, bool quotes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // As a plain char, bytes above 127 may be negative and would pass the control character
        // test. Unsigned, they fall through unchanged, so UTF-8 text stays readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Two hex digits, high half first: byte 27 becomes \x1b.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else if (quotes && (c == '\\' || c == '\'')) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Wraps a name in single quotes for a message. Quotes inside it are escaped, so it's becomes
// 'it\'s' and the end of the name stays clear.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += Escaped(text, true);
    quoted += '\'';
    return quoted;
}

std::string ContentError(const std::string& file, const std::string& objectPath, const std::string& component,
                         const std::string& field, const std::string& message) {
    std::string line = file;
    // The first part follows a colon and later ones a comma, whichever parts are present: "a.json:
    // object 'Door', field 'speed': expected a number, got null".
    std::string sep = ": ";
    if (!objectPath.empty()) line += sep + "object " + Quoted(objectPath), sep = ", ";
    if (!component.empty()) line += sep + "component " + Quoted(component), sep = ", ";
    if (!field.empty()) line += sep + "field " + Quoted(field), sep = ", ";
    // The message gets control characters escaped but not quotes or backslashes, since names
    // inside it may have been through Quoted already and would be escaped twice.
    return line + ": " + Escaped(message, false);
}

// Checks `v` against one value type and stores it if `target` is set. `target` must point to the
// C++ type that `type` describes, because the casts below rely on the kind alone. A list or map
// that fails part way keeps the elements already stored.
bool ReadValue(const ReadContext& context, const ValueType& type, const Json& v, void* target,
               std::string& error, std::string& where) {
    switch (type.kind) {
        case ValueKind::Bool:
            if (!v.is_boolean()) return Fail(error, "expected true or false, got " + JsonTypeName(v));
            if (target) *static_cast<bool*>(target) = v.get<bool>();
            return true;
        case ValueKind::Int: {
            int64_t i = 0;
            // The limits come from the field's own integer type, and setInt does the store, so one
            // case serves integers of different widths.
            if (!ReadInteger(v, type.minInt, type.maxInt, i, error)) return false;
            if (target) type.setInt(target, i);
            return true;
        }
        case ValueKind::Float: {
            float f = 0;
            if (!ReadFloat(v, f, error)) return false;
            if (target) *static_cast<float*>(target) = f;
            return true;
        }
        case ValueKind::Double: {
            double d = 0;
            if (!ReadNumber(v, d, error)) return false;
            if (target) *static_cast<double*>(target) = d;
            return true;
        }
        case ValueKind::String:
            if (!v.is_string()) return Fail(error, "expected a string, got " + JsonTypeName(v));
            if (target) *static_cast<std::string*>(target) = v.get<std::string>();
            return true;
        case ValueKind::Enum:
            return ReadEnum(context, type, v, target, error);
        case ValueKind::Vector2:
        case ValueKind::Vector3:
        case ValueKind::Vector4: {
            float f[4] = {0, 0, 0, 0};
            size_t n = type.kind == ValueKind::Vector2 ? 2 : type.kind == ValueKind::Vector3 ? 3 : 4;
            // The minimum equals the full size, so an array must be complete, while an object may
            // omit components and get 0 for them.
            bool ok = n == 2   ? ReadFloats(v, {"x", "y"}, 2, f, error, where)
                      : n == 3 ? ReadFloats(v, {"x", "y", "z"}, 3, f, error, where)
                               : ReadFloats(v, {"x", "y", "z", "w"}, 4, f, error, where);
            if (!ok) return false;
            if (target && n == 2) *static_cast<core::Vector2*>(target) = {f[0], f[1]};
            if (target && n == 3) *static_cast<core::Vector3*>(target) = {f[0], f[1], f[2]};
            if (target && n == 4) *static_cast<core::Vector4*>(target) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueKind::Vector2Int:
        case ValueKind::Vector3Int: {
            int i[3] = {0, 0, 0};
            constexpr int64_t lo = std::numeric_limits<int>::min();
            constexpr uint64_t hi = std::numeric_limits<int>::max();
            if (type.kind == ValueKind::Vector2Int) {
                if (!ReadInts(v, {"x", "y"}, lo, hi, i, error, where)) return false;
                if (target) *static_cast<core::Vector2Int*>(target) = {i[0], i[1]};
            } else {
                if (!ReadInts(v, {"x", "y", "z"}, lo, hi, i, error, where)) return false;
                if (target) *static_cast<core::Vector3Int*>(target) = {i[0], i[1], i[2]};
            }
            return true;
        }
        case ValueKind::Quaternion: {
            // Euler degrees as [x, y, z], or the exact rotation as {x, y, z, w}.
            float f[4] = {0, 0, 0, 1};
            if (v.is_array()) {
                // Checked before reading so that four numbers get a message about Euler angles;
                // they are not taken as x, y, z, w.
                if (v.size() != 3)
                    return Fail(error, "expected Euler angles [x, y, z], got " + std::to_string(v.size()) +
                                           " numbers");
                if (!ReadFloats(v, {"x", "y", "z"}, 3, f, error, where)) return false;
                if (target)
                    *static_cast<core::Quaternion*>(target) = core::Quaternion::Euler({f[0], f[1], f[2]});
                return true;
            }
            if (!v.is_object())
                return Fail(error, "expected Euler angles [x, y, z] or {x, y, z, w}, got " + JsonTypeName(v));
            // Components left out come from the identity, so {} means no rotation. The numbers are
            // stored as given, without normalising.
            if (!ReadFloats(v, {"x", "y", "z", "w"}, 4, f, error, where)) return false;
            if (target) *static_cast<core::Quaternion*>(target) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueKind::Color: {
            // Alpha starts at 1, so a colour given by three channels is opaque.
            float f[4] = {0, 0, 0, 1};
            if (!ReadColor(v, f, error, where)) return false;
            if (target) *static_cast<core::Color*>(target) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueKind::Color32: {
            if (v.is_string()) {
                float f[4];
                if (!ParseHexColor(v.get_ref<const std::string&>(), f))
                    return Fail(error, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + v.dump());
                if (target)
                    *static_cast<core::Color32*>(target) = core::Color32::FromColor({f[0], f[1], f[2], f[3]});
                return true;
            }
            // Channels given as numbers are integers from 0 to 255 here, not the floats that Color
            // takes. Hex strings go through floats and are converted.
            int i[4] = {0, 0, 0, 255};
            bool rgb = v.is_array() && v.size() == 3;  // opaque
            // ReadInts demands an array entry for every name, so three numbers need a list without
            // "a"; alpha then stays 255. The object form uses all four names and may leave some
            // out.
            bool ok = rgb ? ReadInts(v, {"r", "g", "b"}, 0, 255, i, error, where)
                          : ReadInts(v, {"r", "g", "b", "a"}, 0, 255, i, error, where);
            if (!ok) return false;
            if (target)
                *static_cast<core::Color32*>(target) = {
                    static_cast<uint8_t>(i[0]), static_cast<uint8_t>(i[1]), static_cast<uint8_t>(i[2]),
                    static_cast<uint8_t>(i[3])};
            return true;
        }
        case ValueKind::Rect: {
            float f[4] = {0, 0, 0, 0};
            if (!ReadFloats(v, {"x", "y", "width", "height"}, 4, f, error, where)) return false;
            if (target) *static_cast<core::Rect*>(target) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueKind::Curve:
            return ReadCurve(context, v, static_cast<core::AnimationCurve*>(target), error, where);
        case ValueKind::Gradient:
            return ReadGradient(context, v, static_cast<core::Gradient*>(target), error, where);
        case ValueKind::TemplateRef:
        case ValueKind::AssetId: {
            if (!v.is_string() && !v.is_null()) return Fail(error, "expected a name, got " + JsonTypeName(v));
            // Null and an empty string both mean that no name is set.
            std::string s = v.is_null() ? std::string() : v.get<std::string>();
            if (type.kind == ValueKind::TemplateRef) {
                // An empty name is not looked up, and without a templateExists callback names are
                // accepted unchecked. Asset ids are not checked for existence here.
                if (!s.empty() && context.templateExists && !context.templateExists(s))
                    return Fail(error, "unknown template " + Quoted(s));
                if (target) static_cast<TemplateRef*>(target)->name = std::move(s);
            } else if (target) {
                static_cast<AssetId*>(target)->id = std::move(s);
            }
            return true;
        }
        case ValueKind::List: {
            if (!v.is_array()) return Fail(error, "expected an array, got " + JsonTypeName(v));
            // Sized before the loop so that each element has a place to be read into directly.
            if (target) type.resize(target, v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                if (!ReadValue(context, *type.element, v[i], target ? type.at(target, i) : nullptr, error,
                               where)) {
                    Prefix(where, "[" + std::to_string(i) + "]");
                    return false;
                }
            }
            return true;
        }
        case ValueKind::Map: {
            if (!v.is_object()) return Fail(error, "expected an object, got " + JsonTypeName(v));
            // Old entries go first, so the map ends up with just the keys in the JSON.
            if (target) type.clear(target);
            for (auto it = v.begin(); it != v.end(); ++it) {
                // The entry is created before its value is read, because the value is read in
                // place.
                void* slot = target ? type.insert(target, it.key()) : nullptr;
                if (!ReadValue(context, *type.element, it.value(), slot, error, where)) {
                    // The quoted key sets a map entry apart from a list index, as in
                    // weapons["rifle"].damage.
                    Prefix(where, "[\"" + it.key() + "\"]");
                    return false;
                }
            }
            return true;
        }
        case ValueKind::Struct: {
            const TypeEntry* e =
                context.registry ? context.registry->FindType(std::type_index(*type.type)) : nullptr;
            if (!e)
                return Fail(error, "the field's type " + ReadableTypeName(*type.type) + " is not registered");
            if (!v.is_object()) return Fail(error, "expected an object, got " + JsonTypeName(v));
            // Fields of the struct that the JSON does not mention keep their current values.
            return ReadFields(context, *e, v, target, error, where);
        }
        case ValueKind::GameObjectRef:
        case ValueKind::ComponentRef: {
            // Handled before the resolver check, so null is valid even where references are not
            // allowed.
            if (v.is_null()) {
                if (target) type.setRef(target, nullptr);
                return true;
            }
            if (!context.refs) return Fail(error, "object references are not allowed here");
            Object* found = nullptr;
            // While validating, the resolver gets a null output pointer: it can report a bad
            // reference but hands back no object.
            if (!context.refs->Resolve(v, type, target ? &found : nullptr, error)) return false;
            if (target) type.setRef(target, found);
            return true;
        }
    }
    // Reached only when no case above matches the kind.
    return Fail(error, "unsupported field type");
}

// Reads one field by the route its description offers: a setter, direct access to the member, or a
// custom reader. With a null `self` the value is checked but no object is changed.
bool ReadField(const ReadContext& context, const TypeEntry& entry, const FieldInfo& field, const Json& value,
               void* self, std::string& error, std::string& where) {
    bool ok = true;
    // Tested before the plain route, because a property has a value type too but no member access.
    if (field.set) {
        // The value is built in full on the side, so the setter runs once, and only after
        // everything parsed. Parts missing from the JSON take the defaults of a new value, not the
        // property's current ones.
        std::shared_ptr<void> scratch = self ? field.makeValue() : nullptr;
        ok = ReadValue(context, *field.type, value, scratch.get(), error, where);
        if (ok && self) field.set(self, scratch.get());
    } else if (field.type) {
        ok = ReadValue(context, *field.type, value, self ? field.access(self) : nullptr, error, where);
    } else if (self) {
        ok = field.read(self, value, error);
    } else {
        // A custom reader needs an instance: check it on a scratch one.
        if (entry.isComponent && entry.create) {
            std::unique_ptr<eng::Component> scratch = entry.create();
            // The reader casts its pointer straight to the registered class, so the base pointer
            // must first go through entry.self, which makes the proper conversion. This component
            // belongs to no game object while the reader runs.
            ok = field.read(entry.self(scratch.get()), value, error);
        } else if (entry.makeShared) {
            std::shared_ptr<void> scratch = entry.makeShared();
            ok = field.read(scratch.get(), value, error);
        }
    }
    if (!ok) {
        // A custom reader may return false without a message.
        if (error.empty()) error = "invalid value";
        Prefix(where, field.name);
    }
    return ok;
}

// Walks the JSON keys rather than the type's fields, so absent fields are left alone and a
// misspelled key is an error. It stops at the first failure; fields read before that stay changed.
bool ReadFields(const ReadContext& context, const TypeEntry& entry, const Json& object, void* self,
                std::string& error, std::string& where, std::initializer_list<std::string_view> skip) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool skipped = false;
        // Skipped keys are ignored entirely, even if the type has no such field.
        for (std::string_view s : skip) skipped = skipped || it.key() == s;
        if (skipped) continue;
        const FieldInfo* f = entry.FindField(it.key());
        if (!f) {
            where = it.key();
            return Fail(error, "unknown field of " + entry.name);
        }
        if (!ReadField(context, entry, *f, it.value(), self, error, where)) return false;
    }
    return true;
}

namespace {

Json FloatsJson(std::initializer_list<float> values) {
    Json a = Json::array();
    for (float f : values) {
        // JSON has no infinity, so it is written as the text that ReadNumber accepts.
        if (std::isinf(f)) {
            a.push_back(f > 0 ? "inf" : "-inf");
        } else {
            a.push_back(f);
        }
    }
    return a;
}

// Carries WriteValue's arguments through the untyped context pointer of a map's `each` callback,
// which captures nothing itself. It only borrows its pointers and lives for that one call.
struct MapWriteContext {
    const ComponentRegistry* registry;
    const ValueType* element;
    Json* out;
    RefWriter* refs;
};

}  // namespace

// Writes a value in a form ReadValue can take back. `p` must point to the C++ type that `type`
// describes.
void WriteValue(const ComponentRegistry& registry, const ValueType& type, const void* p, Json& out,
                RefWriter* refs) {
    switch (type.kind) {
        case ValueKind::Bool:
            out = *static_cast<const bool*>(p);
            return;
        case ValueKind::Int:
            out = type.getInt(p);
            return;
        case ValueKind::Float: {
            float f = *static_cast<const float*>(p);
            out = std::isinf(f) ? Json(f > 0 ? "inf" : "-inf") : Json(f);
            return;
        }
        case ValueKind::Double: {
            double d = *static_cast<const double*>(p);
            out = std::isinf(d) ? Json(d > 0 ? "inf" : "-inf") : Json(d);
            return;
        }
        case ValueKind::String:
            out = *static_cast<const std::string*>(p);
            return;
        case ValueKind::Enum: {
            int64_t v = type.getInt(p);
            const EnumEntry* e = registry.FindEnum(std::type_index(*type.type));
            const std::string* name = e ? e->NameOf(v) : nullptr;
            // A number with no registered name is written as it is, which ReadEnum accepts too.
            out = name ? Json(*name) : Json(v);
            return;
        }
        case ValueKind::Vector2: {
            auto v = *static_cast<const core::Vector2*>(p);
            out = FloatsJson({v.x, v.y});
            return;
        }
        case ValueKind::Vector3: {
            auto v = *static_cast<const core::Vector3*>(p);
            out = FloatsJson({v.x, v.y, v.z});
            return;
        }
        case ValueKind::Vector4: {
            auto v = *static_cast<const core::Vector4*>(p);
            out = FloatsJson({v.x, v.y, v.z, v.w});
            return;
        }
        case ValueKind::Vector2Int: {
            auto v = *static_cast<const core::Vector2Int*>(p);
            out = Json::array({v.x, v.y});
            return;
        }
        case ValueKind::Vector3Int: {
            auto v = *static_cast<const core::Vector3Int*>(p);
            out = Json::array({v.x, v.y, v.z});
            return;
        }
        case ValueKind::Quaternion: {
            auto q = *static_cast<const core::Quaternion*>(p);
            // Written with named components because an array would be read back as Euler angles.
            // This also keeps the rotation exact.
            out = Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
            return;
        }
        case ValueKind::Color: {
            auto c = *static_cast<const core::Color*>(p);
            out = FloatsJson({c.r, c.g, c.b, c.a});
            return;
        }
        case ValueKind::Color32: {
            auto c = *static_cast<const core::Color32*>(p);
            out = Json::array({c.r, c.g, c.b, c.a});
            return;
        }
        case ValueKind::Rect: {
            auto r = *static_cast<const core::Rect*>(p);
            out = FloatsJson({r.x, r.y, r.width, r.height});
            return;
        }
        case ValueKind::Curve: {
            auto& c = *static_cast<const core::AnimationCurve*>(p);
            // Indexed by the enum's number, so the order here must match the values of
            // CurveWrapMode.
            static constexpr const char* kWrap[] = {"Clamp", "Loop", "PingPong"};
            Json keys = Json::array();
            // All four numbers are written for each key, with infinite tangents as text.
            for (auto& k : c.keys()) keys.push_back(FloatsJson({k.time, k.value, k.inTangent, k.outTangent}));
            out = Json{{"keys", std::move(keys)},
                       {"preWrapMode", kWrap[static_cast<int>(c.preWrapMode())]},
                       {"postWrapMode", kWrap[static_cast<int>(c.postWrapMode())]}};
            return;
        }
        case ValueKind::Gradient: {
            auto& g = *static_cast<const core::Gradient*>(p);
            Json colors = Json::array(), alphas = Json::array();
            for (auto& k : g.colorKeys())
                colors.push_back(
                    {{"color", FloatsJson({k.color.r, k.color.g, k.color.b, k.color.a})}, {"time", k.time}});
            for (auto& k : g.alphaKeys()) alphas.push_back({{"alpha", k.alpha}, {"time", k.time}});
            out = Json{{"colorKeys", std::move(colors)},
                       {"alphaKeys", std::move(alphas)},
                       {"mode", g.mode() == core::GradientMode::Fixed ? "Fixed" : "Blend"}};
            return;
        }
        case ValueKind::TemplateRef:
            out = static_cast<const TemplateRef*>(p)->name;
            return;
        case ValueKind::AssetId:
            out = static_cast<const AssetId*>(p)->id;
            return;
        case ValueKind::List: {
            out = Json::array();
            size_t n = type.size(p);
            for (size_t i = 0; i < n; ++i) {
                Json item;
                // The cast is needed because `at` takes a mutable pointer, as reading fills
                // elements through it. The element is only read here.
                WriteValue(registry, *type.element, type.at(const_cast<void*>(p), i), item, refs);
                out.push_back(std::move(item));
            }
            return;
        }
        case ValueKind::Map: {
            out = Json::object();
            MapWriteContext ctx{&registry, type.element, &out, refs};
            type.each(p, &ctx, [](void* c, const std::string& key, const void* value) {
                auto& m = *static_cast<MapWriteContext*>(c);
                // Indexing with the key creates the entry, and the nested call fills it in place.
                WriteValue(*m.registry, *m.element, value, (*m.out)[key], m.refs);
            });
            return;
        }
        case ValueKind::Struct: {
            // Set before the fields are written, so a struct with none still comes out as an
            // object rather than null.
            out = Json::object();
            if (const TypeEntry* e = registry.FindType(std::type_index(*type.type)))
                WriteFields(registry, *e, p, out, refs);
            return;
        }
        case ValueKind::GameObjectRef:
        case ValueKind::ComponentRef: {
            Object* o = type.getRef(p);
            // An empty reference, or a call without a writer, gives null, which reads back as a
            // cleared reference.
            out = o && refs ? refs->Write(o) : Json();
            return;
        }
    }
}

// Writes every registered field, including those that still hold their default, so the result does
// not depend on what the defaults are.
void WriteFields(const ComponentRegistry& registry, const TypeEntry& entry, const void* self, Json& out,
                 RefWriter* refs) {
    for (const FieldInfo& f : entry.fields) {
        // Indexing adds the key, and turns `out` into an object first if it was null.
        Json& slot = out[f.name];
        // Properties come first for the same reason as in ReadField: they have a value type but no
        // member to point at. The getter fills a temporary value that is then written like any
        // other.
        if (f.get) {
            std::shared_ptr<void> value = f.makeValue();
            f.get(self, value.get());
            WriteValue(registry, *f.type, value.get(), slot, refs);
        } else if (f.type) {
            WriteValue(registry, *f.type, f.access(const_cast<void*>(self)), slot, refs);
        } else if (f.write) {
            f.write(self, slot);
        }
    }
}

}  // namespace eng::content
