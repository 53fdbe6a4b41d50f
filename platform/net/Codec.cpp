/*
 * Turns values into a compact byte form and back. Each value is one tag byte followed by its
 * payload, and arrays and tables hold further values, so both directions recurse and count their
 * depth from 1. Both check the same kinds of limit and refuse numbers that are not finite. A
 * failure deep inside is passed up through every level, with the output or the read position left
 * part way, so the caller has to give up on the whole value.
 */
#include "platform/net/Codec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace net {

namespace {

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(double v) {
    return std::isfinite(v);
}

// The tag goes out before the payload is checked, so a false result leaves unfinished bytes in out
// that the caller must discard; EncodeToBytes does so by returning nothing.
bool EncodeAt(ByteWriter& out, const Value& value, const CodecLimits& limits, uint32_t depth) {
    out.U8(static_cast<uint8_t>(value.Type()));
    switch (value.Type()) {
        case ValueType::Nil:
            return true;
        case ValueType::Bool:
            out.U8(*value.AsBool() ? 1 : 0);
            return true;
        case ValueType::Byte:
            out.U8(*value.AsByte());
            return true;
        case ValueType::Int32:
            out.VarI64(*value.AsInt());
            return true;
        case ValueType::Int64:
            out.VarI64(*value.AsInt64());
            return true;
        case ValueType::Float: {
            float f = *value.AsFloat();
            if (!Finite(f)) return false;
            out.F32(f);
            return true;
        }
        case ValueType::Double: {
            double d = *value.AsDouble();
            if (!Finite(d)) return false;
            out.F64(d);
            return true;
        }
        case ValueType::String: {
            const std::string& s = *value.AsString();
            if (s.size() > limits.maxStringBytes) return false;
            out.VarU64(s.size());
            out.Bytes(s.data(), s.size());
            return true;
        }
        case ValueType::Vector3: {
            core::Vector3 v = *value.AsVector3();
            if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z)) return false;
            out.F32(v.x), out.F32(v.y), out.F32(v.z);
            return true;
        }
        case ValueType::Quaternion: {
            core::Quaternion q = *value.AsQuaternion();
            if (!Finite(q.x) || !Finite(q.y) || !Finite(q.z) || !Finite(q.w)) return false;
            out.F32(q.x), out.F32(q.y), out.F32(q.z), out.F32(q.w);
            return true;
        }
        case ValueType::Array: {
            const Array& a = *value.AsArray();
            // Containers are refused once depth reaches maxDepth, while plain values are still
            // accepted there. With maxDepth 3, numbers in an array inside an array pass at depth
            // 3, but a third nested array does not.
            if (depth >= limits.maxDepth || a.size() > limits.maxCount) return false;
            out.VarU64(a.size());
            for (const Value& v : a) {
                if (!EncodeAt(out, v, limits, depth + 1)) return false;
            }
            return true;
        }
        case ValueType::Table: {
            const Table& t = *value.AsTable();
            if (depth >= limits.maxDepth || t.Size() > limits.maxCount) return false;
            out.VarU64(t.Size());
            // Entries go out in index order, which must be strictly ascending by key, since
            // DecodeAt refuses a table in any other order.
            for (size_t i = 0; i < t.Size(); ++i) {
                const std::string& key = t.KeyAt(i);
                if (key.size() > limits.maxStringBytes) return false;
                out.VarU64(key.size());
                out.Bytes(key.data(), key.size());
                if (!EncodeAt(out, t.ValueAt(i), limits, depth + 1)) return false;
            }
            return true;
        }
        // Only the actor number travels, and the decoder gives back a PlayerRef holding it.
        case ValueType::Player:
            out.VarI64(value.AsPlayer()->actor);
            return true;
    }
    return false;
}

// Reads the full 64-bit form before narrowing, so 2147483648 is refused instead of wrapping round
// to a negative number. v is left unchanged on failure.
bool ReadInt32(ByteReader& in, int32_t& v) {
    int64_t wide = 0;
    if (!in.VarI64(wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
    v = static_cast<int32_t>(wide);
    return true;
}

bool ReadFinite(ByteReader& in, float& v) {
    return in.F32(v) && Finite(v);
}

// A length or count: within the limit, and never more than the bytes left could hold
// (each element takes at least one byte), so a forged count cannot make us reserve memory.
bool ReadCount(ByteReader& in, uint32_t limit, uint64_t& count) {
    // The count must be read first, so that Remaining covers only what follows it. A count of 1000
    // with 20 bytes left fails even if the limit allows 1000.
    return in.VarU64(count) && count <= limit && count <= in.Remaining();
}

// Gives up at the first tag, length or number that does not hold up, without rewinding in. An
// unknown tag matches no case and reaches the final return.
std::optional<Value> DecodeAt(ByteReader& in, const CodecLimits& limits, uint32_t depth) {
    uint8_t tag = 0;
    if (!in.U8(tag)) return std::nullopt;
    switch (static_cast<ValueType>(tag)) {
        case ValueType::Nil:
            return Value();
        case ValueType::Bool: {
            uint8_t b = 0;
            if (!in.U8(b) || b > 1) return std::nullopt;
            return Value(b == 1);
        }
        case ValueType::Byte: {
            uint8_t b = 0;
            if (!in.U8(b)) return std::nullopt;
            return Value(b);
        }
        case ValueType::Int32: {
            int32_t v = 0;
            if (!ReadInt32(in, v)) return std::nullopt;
            return Value(v);
        }
        case ValueType::Int64: {
            int64_t v = 0;
            if (!in.VarI64(v)) return std::nullopt;
            return Value(v);
        }
        case ValueType::Float: {
            float f = 0;
            if (!ReadFinite(in, f)) return std::nullopt;
            return Value(f);
        }
        case ValueType::Double: {
            double d = 0;
            if (!in.F64(d) || !Finite(d)) return std::nullopt;
            return Value(d);
        }
        case ValueType::String: {
            uint64_t size = 0;
            std::string s;
            if (!ReadCount(in, limits.maxStringBytes, size) || !in.Bytes(size, s)) return std::nullopt;
            return Value(std::move(s));
        }
        case ValueType::Vector3: {
            core::Vector3 v;
            if (!ReadFinite(in, v.x) || !ReadFinite(in, v.y) || !ReadFinite(in, v.z)) return std::nullopt;
            return Value(v);
        }
        case ValueType::Quaternion: {
            core::Quaternion q;
            if (!ReadFinite(in, q.x) || !ReadFinite(in, q.y) || !ReadFinite(in, q.z) || !ReadFinite(in, q.w))
                return std::nullopt;
            return Value(q);
        }
        case ValueType::Array: {
            uint64_t count = 0;
            if (depth >= limits.maxDepth || !ReadCount(in, limits.maxCount, count)) return std::nullopt;
            Array a;
            a.reserve(count);
            for (uint64_t i = 0; i < count; ++i) {
                auto v = DecodeAt(in, limits, depth + 1);
                if (!v) return std::nullopt;
                a.push_back(std::move(*v));
            }
            return Value(std::move(a));
        }
        case ValueType::Table: {
            uint64_t count = 0;
            if (depth >= limits.maxDepth || !ReadCount(in, limits.maxCount, count)) return std::nullopt;
            Table t;
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t keySize = 0;
                std::string key;
                if (!ReadCount(in, limits.maxStringBytes, keySize) || !in.Bytes(keySize, key))
                    return std::nullopt;
                // Keys come in ascending order, as the encoder writes them: a repeated or
                // unordered key is refused, and building the table stays linear.
                if (!t.Empty() && !(t.KeyAt(t.Size() - 1) < key)) return std::nullopt;
                auto v = DecodeAt(in, limits, depth + 1);
                if (!v) return std::nullopt;
                t.Append(std::move(key), std::move(*v));
            }
            return Value(std::move(t));
        }
        case ValueType::Player: {
            int32_t actor = 0;
            if (!ReadInt32(in, actor)) return std::nullopt;
            return Value(PlayerRef{actor});
        }
    }
    return std::nullopt;
}

// On false, out may hold a mix of old and new elements, so callers must not read it as a result.
bool DecodeIntoAt(ByteReader& in, Value& out, const CodecLimits& limits, uint32_t depth) {
    // Arrays decode into the array already there; everything else as a fresh value.
    if (in.Remaining() > 0 && out.AsArray()) {
        // The tag is read through a copy of the reader: if it is not an array, in has not moved
        // and DecodeAt below reads the same tag again.
        ByteReader peek = in;
        uint8_t tag = 0;
        if (peek.U8(tag) && static_cast<ValueType>(tag) == ValueType::Array) {
            uint64_t count = 0;
            if (depth >= limits.maxDepth || !ReadCount(peek, limits.maxCount, count)) return false;
            in = peek;
            Array& a = *out.AsArray();
            // Elements that remain keep their own storage, so nested arrays are reused as well. If
            // out held three and two arrive, the third is dropped and the first two are decoded
            // over.
            a.resize(static_cast<size_t>(count));
            for (Value& v : a)
                if (!DecodeIntoAt(in, v, limits, depth + 1)) return false;
            return true;
        }
    }
    auto v = DecodeAt(in, limits, depth);
    if (!v) return false;
    out = std::move(*v);
    return true;
}

}  // namespace

// Writes seven bits at a time, lowest first, with the top bit set on each byte that has another
// after it. 300 becomes 0xAC 0x02: its low seven bits 0x2C with the top bit added, then 300 >> 7 =
// 2.
void ByteWriter::VarU64(uint64_t v) {
    while (v >= 0x80) {
        m_out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    m_out.push_back(static_cast<uint8_t>(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1, -2
// become 0, 1, 2, 3. For a negative v, v >> 63 is all ones and flips the shifted bits.
void ByteWriter::VarI64(int64_t v) {
    VarU64((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// Shifting the bits out lowest byte first fixes the order whatever the machine's own is: 1.0 has
// the bits 0x3F800000 and is written 00 00 80 3F.
void ByteWriter::F32(float v) {
    uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ByteWriter::F64(double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Adds no length, so a reader must learn the size another way; EncodeAt writes it just before.
// data must not point into m_out itself, as growing the vector may move its storage.
void ByteWriter::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_out.insert(m_out.end(), p, p + size);
}

bool ByteReader::U8(uint8_t& v) {
    if (m_pos >= m_data.size()) return false;
    v = m_data[m_pos++];
    return true;
}

bool ByteReader::VarU64(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        uint8_t b = 0;
        if (!U8(b)) return false;
        // The tenth byte may carry only the top bit.
        if (shift == 63 && b > 1) return false;
        // For 0xAC 0x02, the first byte gives 0x2C at shift 0 and the second gives 2 << 7 = 256,
        // together 300.
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

bool ByteReader::VarI64(int64_t& v) {
    uint64_t u = 0;
    if (!VarU64(u)) return false;
    // The right-hand part is zero for even u and all ones for odd u. So 5 gives 2 with its bits
    // flipped, which is -3.
    v = static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
    return true;
}

bool ByteReader::F32(float& v) {
    if (Remaining() < 4) return false;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += 4;
    v = std::bit_cast<float>(bits);
    return true;
}

bool ByteReader::F64(double& v) {
    if (Remaining() < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += 8;
    v = std::bit_cast<double>(bits);
    return true;
}

bool ByteReader::Bytes(size_t size, std::string& out) {
    // Compares size with what is left instead of adding it to m_pos, so a huge size cannot wrap
    // round and pass.
    if (Remaining() < size) return false;
    out.assign(reinterpret_cast<const char*>(m_data.data() + m_pos), size);
    m_pos += size;
    return true;
}

bool EncodeValue(ByteWriter& out, const Value& value, const CodecLimits& limits) {
    return EncodeAt(out, value, limits, 1);
}

std::optional<Value> DecodeValue(ByteReader& in, const CodecLimits& limits) {
    return DecodeAt(in, limits, 1);
}

bool DecodeValueInto(ByteReader& in, Value& out, const CodecLimits& limits) {
    return DecodeIntoAt(in, out, limits, 1);
}

std::optional<std::vector<uint8_t>> EncodeToBytes(const Value& value, const CodecLimits& limits) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    if (!EncodeValue(w, value, limits)) return std::nullopt;
    return bytes;
}

std::optional<Value> DecodeFromBytes(std::span<const uint8_t> bytes, const CodecLimits& limits) {
    ByteReader r(bytes);
    auto v = DecodeValue(r, limits);
    // Bytes left over after the value make the whole input invalid here, while DecodeValue leaves
    // them in the reader for the next read.
    if (!v || !r.AtEnd()) return std::nullopt;
    return v;
}

}  // namespace net
