/*
 * Stores the dynamically typed values that cross the room service and the string-keyed table that
 * holds them. A table is two parallel vectors, keys and values, where index i in one belongs to
 * index i in the other, so inserts and erases must touch both. Lookups binary-search the sorted
 * keys, and the typed getters find a value and then pass it to that value's own As reader. Those
 * readers test which variant alternative is held and widen only where no information is lost.
 * Tables and arrays hold values in turn, so comparison and printing recurse through nested
 * content.
 */
#include "platform/net/Value.h"

#include <algorithm>
#include <cstdio>

namespace net {

// The switch has no default; a number outside the enumerators, such as a cast 200, falls through
// to "unknown".
const char* ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Nil:
            return "nil";
        case ValueType::Bool:
            return "bool";
        case ValueType::Byte:
            return "byte";
        case ValueType::Int32:
            return "int32";
        case ValueType::Int64:
            return "int64";
        case ValueType::Float:
            return "float";
        case ValueType::Double:
            return "double";
        case ValueType::String:
            return "string";
        case ValueType::Vector3:
            return "vector3";
        case ValueType::Quaternion:
            return "quaternion";
        case ValueType::Array:
            return "array";
        case ValueType::Table:
            return "table";
        case ValueType::Player:
            return "player";
    }
    return "unknown";
}

// --- Table -------------------------------------------------------------------------------

Table::Table(std::initializer_list<std::pair<std::string, Value>> entries) {
    // Going through Set lets the entries come in any order; when a key is repeated, the last entry
    // wins.
    for (const auto& [key, value] : entries) Set(key, value);
}

// Gives the index of the first key not less than `key`, which is both where a match would sit and
// where a new key belongs. With keys "a" and "c", "b" gives 1 and "d" gives 2, which equals
// Size(), so callers must check the range before they read.
size_t Table::LowerBound(std::string_view key) const {
    return static_cast<size_t>(
        std::lower_bound(m_keys.begin(), m_keys.end(), key,
                         [](const std::string& a, std::string_view b) { return a < b; }) -
        m_keys.begin());
}

bool Table::Contains(std::string_view key) const {
    return Find(key) != nullptr;
}

// The pointer leads into m_values, so adding or erasing an entry can leave it dangling; don't keep
// it across changes to the table.
const Value* Table::Find(std::string_view key) const {
    size_t i = LowerBound(key);
    return i < m_keys.size() && m_keys[i] == key ? &m_values[i] : nullptr;
}

Value* Table::Find(std::string_view key) {
    size_t i = LowerBound(key);
    return i < m_keys.size() && m_keys[i] == key ? &m_values[i] : nullptr;
}

// Replaces the value in place when the key exists, otherwise inserts at the sorted position. A nil
// value is stored like any other here; only Merge treats nil as a removal.
void Table::Set(std::string key, Value value) {
    size_t i = LowerBound(key);
    if (i < m_keys.size() && m_keys[i] == key) {
        m_values[i] = std::move(value);
        return;
    }
    // Both inserts use the same index, taken before either vector changes, which keeps key and
    // value paired.
    m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(i), std::move(key));
    m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(i), std::move(value));
}

void Table::Append(std::string key, Value value) {
    // The test is strict, so a duplicate of the last key is dropped as well as a smaller one.
    // After "b", "c" is added, while "b" and "a" leave the table unchanged, with no sign to the
    // caller.
    if (!m_keys.empty() && !(m_keys.back() < key)) return;
    m_keys.push_back(std::move(key));
    m_values.push_back(std::move(value));
}

bool Table::Erase(std::string_view key) {
    size_t i = LowerBound(key);
    if (i >= m_keys.size() || m_keys[i] != key) return false;
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(i));
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

void Table::Clear() {
    m_keys.clear();
    m_values.clear();
}

// There is no bounds check: i must be below Size(). The body sits here because Value is still
// incomplete where the header defines Table, and indexing the vector needs its size.
const Value& Table::ValueAt(size_t i) const {
    return m_values[i];
}

std::optional<bool> Table::GetBool(std::string_view key) const {
    const Value* v = Find(key);
    return v ? v->AsBool() : std::nullopt;
}

// Accepts a stored byte too, through AsInt; an int64 reads as absent even when its number would
// fit.
std::optional<int32_t> Table::GetInt(std::string_view key) const {
    const Value* v = Find(key);
    return v ? v->AsInt() : std::nullopt;
}

std::optional<float> Table::GetFloat(std::string_view key) const {
    const Value* v = Find(key);
    return v ? v->AsFloat() : std::nullopt;
}

// Returns a copy, so the result stays valid after the table changes.
std::optional<std::string> Table::GetString(std::string_view key) const {
    const Value* v = Find(key);
    const std::string* s = v ? v->AsString() : nullptr;
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

// Merges one level deep: a nested table replaces the old one whole. {a: 1, b: 2} merged with {b:
// nil, c: 3} becomes {a: 1, c: 3}, and a nil for a key that is absent does nothing.
void Table::Merge(const Table& changes) {
    for (size_t i = 0; i < changes.Size(); ++i) {
        if (changes.m_values[i].IsNil()) {
            Erase(changes.m_keys[i]);
        } else {
            Set(changes.m_keys[i], changes.m_values[i]);
        }
    }
}

// Sorted keys make the order of insertion irrelevant, so comparing the vectors position by
// position is enough.
bool Table::operator==(const Table& other) const {
    return m_keys == other.m_keys && m_values == other.m_values;
}

// --- Value -------------------------------------------------------------------------------

std::optional<bool> Value::AsBool() const {
    if (const bool* v = std::get_if<bool>(&m_v)) return *v;
    return std::nullopt;
}

std::optional<uint8_t> Value::AsByte() const {
    if (const uint8_t* v = std::get_if<uint8_t>(&m_v)) return *v;
    return std::nullopt;
}

std::optional<int32_t> Value::AsInt() const {
    if (const int32_t* v = std::get_if<int32_t>(&m_v)) return *v;
    if (const uint8_t* v = std::get_if<uint8_t>(&m_v)) return static_cast<int32_t>(*v);
    return std::nullopt;
}

std::optional<int64_t> Value::AsInt64() const {
    if (const int64_t* v = std::get_if<int64_t>(&m_v)) return *v;
    // AsInt covers both int32 and byte, so each narrower integer is widened in one step.
    if (auto v = AsInt()) return static_cast<int64_t>(*v);
    return std::nullopt;
}

// A stored double is absent here, because narrowing it could lose precision; integers are not
// converted either.
std::optional<float> Value::AsFloat() const {
    if (const float* v = std::get_if<float>(&m_v)) return *v;
    return std::nullopt;
}

std::optional<double> Value::AsDouble() const {
    if (const double* v = std::get_if<double>(&m_v)) return *v;
    if (const float* v = std::get_if<float>(&m_v)) return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<core::Vector3> Value::AsVector3() const {
    if (const core::Vector3* v = std::get_if<core::Vector3>(&m_v)) return *v;
    return std::nullopt;
}

std::optional<core::Quaternion> Value::AsQuaternion() const {
    if (const core::Quaternion* v = std::get_if<core::Quaternion>(&m_v)) return *v;
    return std::nullopt;
}

std::optional<PlayerRef> Value::AsPlayer() const {
    if (const PlayerRef* v = std::get_if<PlayerRef>(&m_v)) return *v;
    return std::nullopt;
}

// All or nothing: one element that AsInt cannot read discards the whole result. An empty array
// gives an empty vector, which is different from absent.
std::optional<std::vector<int32_t>> Value::AsIntArray() const {
    const Array* a = AsArray();
    if (!a) return std::nullopt;
    std::vector<int32_t> out;
    out.reserve(a->size());
    for (const Value& v : *a) {
        auto i = v.AsInt();
        if (!i) return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

// The variant compares the held type before the content, so byte 1 and int32 1 are unequal
// although AsInt reads both as 1.
bool Value::operator==(const Value& other) const {
    return m_v == other.m_v;
}

std::string Value::ToString() const {
    // Large enough for the longest use, the quaternion: %g prints at most 13 characters per
    // number, as in -1.17549e-308, so four numbers and 8 characters of punctuation take 60 plus
    // the terminator.
    char buf[96];
    // Type() is the variant's index, so the enumerators must keep the order of the variant's
    // alternatives. That match is also what makes the unchecked dereferences in each case valid.
    switch (Type()) {
        case ValueType::Nil:
            return "nil";
        case ValueType::Bool:
            return *AsBool() ? "true" : "false";
        case ValueType::Byte:
            // Suffixes tell most numeric types apart: 5 prints as 5b for a byte, 5L for an int64
            // and 5f for a float, while int32 and double both print a plain 5.
            return std::to_string(*AsByte()) + "b";
        case ValueType::Int32:
            return std::to_string(*AsInt());
        case ValueType::Int64:
            return std::to_string(*AsInt64()) + "L";
        case ValueType::Float:
            std::snprintf(buf, sizeof buf, "%gf", *AsFloat());
            return buf;
        case ValueType::Double:
            std::snprintf(buf, sizeof buf, "%g", *AsDouble());
            return buf;
        case ValueType::String:
            return "\"" + *AsString() + "\"";
        case ValueType::Vector3: {
            auto v = *AsVector3();
            std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
            return buf;
        }
        case ValueType::Quaternion: {
            auto q = *AsQuaternion();
            std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", q.x, q.y, q.z, q.w);
            return buf;
        }
        case ValueType::Array: {
            std::string s = "[";
            // The string starts as "[", so a size above 1 means an element has been written and a
            // separator is due.
            for (const Value& v : *AsArray()) s += (s.size() > 1 ? ", " : "") + v.ToString();
            return s + "]";
        }
        case ValueType::Table: {
            const Table& t = *AsTable();
            std::string s = "{";
            for (size_t i = 0; i < t.Size(); ++i)
                s += (i ? ", " : "") + t.KeyAt(i) + ": " + t.ValueAt(i).ToString();
            return s + "}";
        }
        case ValueType::Player:
            return "player " + std::to_string(AsPlayer()->actor);
    }
    // Reached when the index matches no enumerator, as for a variant left without a value by an
    // exception.
    return "?";
}

// Each element is built from an int32_t and so holds type Int32; AsIntArray reads the result back.
Array IntArray(const std::vector<int32_t>& values) {
    Array out;
    out.reserve(values.size());
    for (int32_t v : values) out.emplace_back(v);
    return out;
}

}  // namespace net
