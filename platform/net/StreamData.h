#pragma once
// Typed writing and reading of a state-stream record. Records are read in the order they were
// written; a value of the wrong type (or the end of the record) stops the read: that read and
// every later one in the record come back empty, so a half-understood record is never applied.
#include <optional>
#include <string>

#include "platform/net/Value.h"

namespace net {

// State records per second that an observed object sends unless told otherwise.
inline constexpr double kDefaultSerializationRate = 10.0;

class StreamWriter {
public:
    StreamWriter& Write(Value value) {
        Items().push_back(std::move(value));
        return *this;
    }
    const Array& Data() const { return *m_record.AsArray(); }
    Array Take() { return std::move(Items()); }
    // The record as one value (an array), as Client::SendStream takes it.
    const Value& Record() const { return m_record; }
    // Empties the record and keeps its memory, so that a writer used every tick allocates nothing.
    void Clear() { Items().clear(); }

private:
    Array& Items() {
        if (!m_record.AsArray()) m_record = Value(Array{});
        return *m_record.AsArray();
    }
    Value m_record{Array{}};
};

class StreamReader {
public:
    explicit StreamReader(const Array& data) : m_data(data) {}

    std::optional<bool> ReadBool() {
        return Next([](const Value& v) { return v.AsBool(); });
    }
    std::optional<int32_t> ReadInt() {
        return Next([](const Value& v) { return v.AsInt(); });
    }
    std::optional<float> ReadFloat() {
        return Next([](const Value& v) { return v.AsFloat(); });
    }
    std::optional<double> ReadDouble() {
        return Next([](const Value& v) { return v.AsDouble(); });
    }
    std::optional<core::Vector3> ReadVector3() {
        return Next([](const Value& v) { return v.AsVector3(); });
    }
    std::optional<core::Quaternion> ReadQuaternion() {
        return Next([](const Value& v) { return v.AsQuaternion(); });
    }
    std::optional<std::string> ReadString() {
        return Next(
            [](const Value& v) { return v.AsString() ? std::optional(*v.AsString()) : std::nullopt; });
    }

    // True once a read met a wrong type or the end.
    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_position >= m_data.size(); }
    size_t Position() const { return m_position; }

private:
    template <typename F>
    auto Next(F read) -> decltype(read(std::declval<const Value&>())) {
        if (m_failed || m_position >= m_data.size()) {
            m_failed = true;
            return std::nullopt;
        }
        auto v = read(m_data[m_position]);
        if (!v) {
            m_failed = true;
            return std::nullopt;
        }
        ++m_position;
        return v;
    }

    const Array& m_data;
    size_t m_position = 0;
    bool m_failed = false;
};

}  // namespace net
