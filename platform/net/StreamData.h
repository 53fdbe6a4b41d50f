#pragma once
// Typed writing and reading of a state-stream record. Records are read in the order they were
// written; a value of the wrong type (or the end of the record) stops the read: that read and
// every later one in the record come back empty, so a half-understood record is never applied.
#include <optional>
#include <string>

#include "platform/net/StreamRecord.h"
#include "platform/net/Value.h"

namespace net {

// State records per second that an observed object sends unless told otherwise.
inline constexpr double kDefaultSerializationRate = 10.0;

// Values travel in the compact record form (StreamRecord.h): quaternions as smallest-three
// rotations, vector3s exact unless written as a position (1 cm) or a velocity (1 cm/s).
class StreamWriter {
public:
    StreamWriter& Write(Value value) {
        Items().push_back(std::move(value));
        return *this;
    }
    StreamWriter& WritePosition(core::Vector3 position) {
        return WriteQuantised(position, FieldPrecision::Position);
    }
    StreamWriter& WriteVelocity(core::Vector3 velocity) {
        return WriteQuantised(velocity, FieldPrecision::Velocity);
    }
    const Array& Data() const { return *m_record.AsArray(); }
    Array Take() {
        m_precision.clear();
        return std::move(Items());
    }
    // The record as one value (an array), as Client::SendStream takes it.
    const Value& Record() const { return m_record; }
    // Per value (shorter than Data() when the last ones are exact).
    const std::vector<FieldPrecision>& Precision() const { return m_precision; }
    // Empties the record and keeps its memory, so that a writer used every tick allocates nothing.
    void Clear() {
        Items().clear();
        m_precision.clear();
    }

private:
    Array& Items() {
        if (!m_record.AsArray()) m_record = Value(Array{});
        return *m_record.AsArray();
    }
    StreamWriter& WriteQuantised(core::Vector3 v, FieldPrecision precision) {
        m_precision.resize(Items().size(), FieldPrecision::Exact);
        m_precision.push_back(precision);
        Items().emplace_back(v);
        return *this;
    }

    Value m_record{Array{}};
    std::vector<FieldPrecision> m_precision;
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
