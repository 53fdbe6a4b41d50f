#pragma once
// The values that cross the room service: properties, call arguments, stream records, event
// content. Reads are typed: asking for the wrong type gives "absent" (std::nullopt) or the
// caller's default, never a cast.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace net {

class Value;
using Array = std::vector<Value>;

// A reference to a player of the current room by actor number.
struct PlayerRef {
    int32_t actor = 0;
    bool operator==(const PlayerRef&) const = default;
};

enum class ValueType : uint8_t {
    Nil = 0,
    Bool,
    Byte,
    Int32,
    Int64,
    Float,
    Double,
    String,
    Vector3,
    Quaternion,
    Array,
    Table,
    Player,
};
const char* ValueTypeName(ValueType type);

// String-keyed table, kept sorted by key so that equal tables encode to equal bytes.
class Table {
public:
    Table() = default;
    Table(std::initializer_list<std::pair<std::string, Value>> entries);

    size_t Size() const { return m_keys.size(); }
    bool Empty() const { return m_keys.empty(); }
    bool Contains(std::string_view key) const;
    // Nullptr when the key is absent.
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    void Set(std::string key, Value value);
    // Adds a key greater than every key present (the decoder's fast path); ignored otherwise.
    void Append(std::string key, Value value);
    bool Erase(std::string_view key);
    void Clear();

    const std::string& KeyAt(size_t i) const { return m_keys[i]; }
    const Value& ValueAt(size_t i) const;

    // Typed reads; a missing key or a value of another type reads as absent.
    std::optional<bool> GetBool(std::string_view key) const;
    std::optional<int32_t> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    bool GetBool(std::string_view key, bool fallback) const { return GetBool(key).value_or(fallback); }
    int32_t GetInt(std::string_view key, int32_t fallback) const { return GetInt(key).value_or(fallback); }
    float GetFloat(std::string_view key, float fallback) const { return GetFloat(key).value_or(fallback); }

    // Writes every entry of `changes` over this table; a nil value removes its key.
    void Merge(const Table& changes);

    bool operator==(const Table& other) const;

private:
    size_t LowerBound(std::string_view key) const;

    std::vector<std::string> m_keys;
    std::vector<Value> m_values;
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_v(v) {}
    Value(uint8_t v) : m_v(v) {}
    Value(int32_t v) : m_v(v) {}
    Value(int64_t v) : m_v(v) {}
    Value(float v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(const char* v) : m_v(std::string(v ? v : "")) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(std::string_view v) : m_v(std::string(v)) {}
    Value(core::Vector3 v) : m_v(v) {}
    Value(core::Quaternion v) : m_v(v) {}
    Value(Array v) : m_v(std::move(v)) {}
    Value(Table v) : m_v(std::move(v)) {}
    Value(PlayerRef v) : m_v(v) {}
    // Enumerations travel as their 32-bit integer.
    template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    Value(E v) : m_v(static_cast<int32_t>(v)) {}

    ValueType Type() const { return static_cast<ValueType>(m_v.index()); }
    bool IsNil() const { return Type() == ValueType::Nil; }

    std::optional<bool> AsBool() const;
    std::optional<uint8_t> AsByte() const;
    // Int32 reads also accept a byte (widening is exact); every other type is absent.
    std::optional<int32_t> AsInt() const;
    // Int64 reads accept byte and int32 as well.
    std::optional<int64_t> AsInt64() const;
    std::optional<float> AsFloat() const;
    // Double reads accept a float as well.
    std::optional<double> AsDouble() const;
    std::optional<core::Vector3> AsVector3() const;
    std::optional<core::Quaternion> AsQuaternion() const;
    std::optional<PlayerRef> AsPlayer() const;
    // Pointers into this value; nullptr when the type differs.
    const std::string* AsString() const { return std::get_if<std::string>(&m_v); }
    const Array* AsArray() const { return std::get_if<Array>(&m_v); }
    const Table* AsTable() const { return std::get_if<Table>(&m_v); }
    Array* AsArray() { return std::get_if<Array>(&m_v); }
    std::string* AsString() { return std::get_if<std::string>(&m_v); }
    Table* AsTable() { return std::get_if<Table>(&m_v); }
    // An array whose elements are all int32 (or bytes); absent otherwise.
    std::optional<std::vector<int32_t>> AsIntArray() const;

    bool operator==(const Value& other) const;

    // Short readable form for logs and test failures.
    std::string ToString() const;

private:
    std::variant<std::monostate, bool, uint8_t, int32_t, int64_t, float, double, std::string, core::Vector3,
                 core::Quaternion, Array, Table, PlayerRef>
        m_v;
};

// Builds an array of int32 values.
Array IntArray(const std::vector<int32_t>& values);

}  // namespace net
