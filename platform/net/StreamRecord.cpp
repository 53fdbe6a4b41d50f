/*
 * Turns an array of values into the byte form of a record and back, one field at a time. The two
 * Into functions loop over the fields, pass each to EncodeField or DecodeField and enforce the
 * limits on field count and bytes; the optional-returning pair wraps them with fresh buffers. Both
 * switches must agree on tags and payloads: a record carries no field count, so one misread field
 * shifts all that follow.
 */
#include "platform/net/StreamRecord.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

// These numbers are the wire format shared by EncodeField and DecodeField: renumbering one makes
// peers with the old numbering misread records.
enum Tag : uint8_t {
    kNil = 0,
    kFalse = 1,
    kTrue = 2,
    kByte = 3,
    kInt = 4,
    kInt64 = 5,
    kFloat = 6,
    kDouble = 7,
    kVector3 = 8,
    kPosition = 9,
    kVelocity = 10,
    kRotation = 11,
    kString = 12,
    kValue = 13,
};

// Quantised axes beyond this many steps (20 km in centimetres) travel exact.
constexpr double kMaxSteps = 2'000'000.0;
// Three 10-bit components and the 2-bit index of the dropped one fill 32 bits exactly. More bits
// would overlap in PackRotation, whose first shift is a fixed 20.
constexpr int kRotationBits = 10;
constexpr uint32_t kRotationMax = (1u << kRotationBits) - 1;
constexpr float kRotationRange = 0.70710678f;  // the three smaller components lie in +-1/sqrt2

bool Finite(core::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Keeps step counts inside what ReadSteps accepts. One axis too far out is enough for EncodeField
// to send the whole vector as exact floats.
bool Quantisable(core::Vector3 v) {
    return std::fabs(v.x) * 100.0 < kMaxSteps && std::fabs(v.y) * 100.0 < kMaxSteps &&
           std::fabs(v.z) * 100.0 < kMaxSteps;
}

// Rounds to the nearest hundredth, so 1.234 is sent as 123 and read back as 1.23.
void WriteSteps(ByteWriter& out, core::Vector3 v) {
    out.VarI64(std::llround(static_cast<double>(v.x) * 100.0));
    out.VarI64(std::llround(static_cast<double>(v.y) * 100.0));
    out.VarI64(std::llround(static_cast<double>(v.z) * 100.0));
}

bool ReadSteps(ByteReader& in, core::Vector3& v) {
    int64_t s[3];
    for (int64_t& x : s) {
        // The limit itself is accepted although Quantisable demands less: 19999.998 gives about
        // 1999999.8 steps, which round to 2000000.
        if (!in.VarI64(x) || x > static_cast<int64_t>(kMaxSteps) || x < -static_cast<int64_t>(kMaxSteps))
            return false;
    }
    v = {static_cast<float>(static_cast<double>(s[0]) / 100.0),
         static_cast<float>(static_cast<double>(s[1]) / 100.0),
         static_cast<float>(static_cast<double>(s[2]) / 100.0)};
    return true;
}

void WriteU32(ByteWriter& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.U8(static_cast<uint8_t>(v >> (8 * i)));
}

bool ReadU32(ByteReader& in, uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = 0;
        if (!in.U8(b)) return false;
        v |= static_cast<uint32_t>(b) << (8 * i);
    }
    return true;
}

// On false the writer may already hold this field's tag and the earlier fields, so the caller has
// to give up the whole record. The precision matters only for a Vector3.
bool EncodeField(ByteWriter& out, const Value& v, FieldPrecision precision, const CodecLimits& limits) {
    switch (v.Type()) {
        case ValueType::Nil:
            out.U8(kNil);
            return true;
        case ValueType::Bool:
            out.U8(*v.AsBool() ? kTrue : kFalse);
            return true;
        case ValueType::Byte:
            out.U8(kByte);
            out.U8(*v.AsByte());
            return true;
        case ValueType::Int32:
            out.U8(kInt);
            out.VarI64(*v.AsInt());
            return true;
        case ValueType::Int64:
            out.U8(kInt64);
            out.VarI64(*v.AsInt64());
            return true;
        case ValueType::Float:
            if (!std::isfinite(*v.AsFloat())) return false;
            out.U8(kFloat);
            out.F32(*v.AsFloat());
            return true;
        case ValueType::Double:
            if (!std::isfinite(*v.AsDouble())) return false;
            out.U8(kDouble);
            out.F64(*v.AsDouble());
            return true;
        case ValueType::Vector3: {
            core::Vector3 p = *v.AsVector3();
            // Must come before Quantisable: NaN and infinity fail its comparisons and would
            // otherwise go out as exact floats.
            if (!Finite(p)) return false;
            if (precision != FieldPrecision::Exact && Quantisable(p)) {
                out.U8(precision == FieldPrecision::Position ? kPosition : kVelocity);
                WriteSteps(out, p);
            } else {
                out.U8(kVector3);
                out.F32(p.x);
                out.F32(p.y);
                out.F32(p.z);
            }
            return true;
        }
        case ValueType::Quaternion: {
            core::Quaternion q = *v.AsQuaternion();
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
                return false;
            out.U8(kRotation);
            WriteU32(out, PackRotation(q));
            return true;
        }
        case ValueType::String:
            if (v.AsString()->size() > limits.maxStringBytes) return false;
            out.U8(kString);
            out.VarU64(v.AsString()->size());
            out.Bytes(v.AsString()->data(), v.AsString()->size());
            return true;
        default:
            out.U8(kValue);
            return EncodeValue(out, v, limits);
    }
}

std::optional<Value> DecodeField(ByteReader& in, const CodecLimits& limits) {
    uint8_t tag = 0;
    if (!in.U8(tag)) return std::nullopt;
    switch (tag) {
        case kNil:
            return Value();
        case kFalse:
        case kTrue:
            return Value(tag == kTrue);
        case kByte: {
            uint8_t b = 0;
            if (!in.U8(b)) return std::nullopt;
            return Value(b);
        }
        case kInt: {
            int64_t i = 0;
            // The varint is read as 64 bits, so 3000000000 is refused here rather than wrapped to
            // a negative int.
            if (!in.VarI64(i) || i < INT32_MIN || i > INT32_MAX) return std::nullopt;
            return Value(static_cast<int32_t>(i));
        }
        case kInt64: {
            int64_t i = 0;
            if (!in.VarI64(i)) return std::nullopt;
            return Value(i);
        }
        case kFloat: {
            float f = 0;
            if (!in.F32(f) || !std::isfinite(f)) return std::nullopt;
            return Value(f);
        }
        case kDouble: {
            double d = 0;
            if (!in.F64(d) || !std::isfinite(d)) return std::nullopt;
            return Value(d);
        }
        case kVector3: {
            core::Vector3 p;
            if (!in.F32(p.x) || !in.F32(p.y) || !in.F32(p.z) || !Finite(p)) return std::nullopt;
            return Value(p);
        }
        case kPosition:
        case kVelocity: {
            core::Vector3 p;
            if (!ReadSteps(in, p)) return std::nullopt;
            return Value(p);
        }
        case kRotation: {
            uint32_t packed = 0;
            if (!ReadU32(in, packed)) return std::nullopt;
            return Value(UnpackRotation(packed));
        }
        case kString: {
            uint64_t size = 0;
            std::string s;
            // The size is tested before the cast and the read, so a length past the limit or past
            // the remaining bytes is refused before any string byte is taken.
            if (!in.VarU64(size) || size > limits.maxStringBytes || size > in.Remaining() ||
                !in.Bytes(static_cast<size_t>(size), s))
                return std::nullopt;
            return Value(std::move(s));
        }
        case kValue: {
            // Only what has no tag of its own travels this way, so each field has one form.
            std::optional<Value> v = DecodeValue(in, limits);
            if (!v || (v->Type() != ValueType::Array && v->Type() != ValueType::Table &&
                       v->Type() != ValueType::Player))
                return std::nullopt;
            return v;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

// Drops the largest component, which UnpackRotation recomputes from unit length, and stores the
// other three in x to w order as 10-bit steps, highest bits first.
uint32_t PackRotation(const core::Quaternion& q) {
    float c[4] = {q.x, q.y, q.z, q.w};
    float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    if (!(length > 1e-6f)) return 3u << 30;  // identity (w largest, the rest zero)
    int largest = 0;
    for (int i = 0; i < 4; ++i) {
        c[i] /= length;
        // c[largest] is already divided by length here, so normalised parts are compared with each
        // other. A tie keeps the lower index.
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    }
    // q and -q are the same rotation: send the one whose largest component is positive.
    float sign = c[largest] < 0 ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // Maps -0.7071..0.7071 to 0..1. The clamp absorbs float rounding at the ends, so a step
        // count cannot spill into the neighbouring bits. A component of 0 gives 0.5, then 511.5,
        // and is stored as 512.
        float unit = std::clamp((c[i] * sign + kRotationRange) / (2 * kRotationRange), 0.0f, 1.0f);
        packed |= static_cast<uint32_t>(std::lround(unit * kRotationMax)) << shift;
        shift -= kRotationBits;
    }
    return packed;
}

core::Quaternion UnpackRotation(uint32_t packed) {
    int largest = static_cast<int>(packed >> 30);
    float c[4] = {};
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float unit = static_cast<float>((packed >> shift) & kRotationMax) / kRotationMax;
        // A stored 512 becomes about 0.0007, not 0: the 1024 steps are symmetric about zero and
        // none lies on it.
        c[i] = unit * 2 * kRotationRange - kRotationRange;
        sum += c[i] * c[i];
        shift -= kRotationBits;
    }
    // Three parts at the ends of the range sum to 1.5, so the max keeps the root from being NaN.
    // The squares then total about 1 or more, and the division below cannot be by zero.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    // Renormalise: the three quantised parts may sum past one.
    float length = std::sqrt(sum + c[largest] * c[largest]);
    for (float& x : c) x /= length;
    return core::Quaternion{c[0], c[1], c[2], c[3]};
}

bool EncodeStreamRecordInto(const Array& values, std::span<const FieldPrecision> precision,
                            std::vector<uint8_t>& out, const CodecLimits& limits) {
    out.clear();
    if (values.size() > kMaxRecordFields) return false;
    ByteWriter writer(out);
    for (size_t i = 0; i < values.size(); ++i) {
        FieldPrecision p = i < precision.size() ? precision[i] : FieldPrecision::Exact;
        if (!EncodeField(writer, values[i], p, limits)) return false;
    }
    // The size is checked once, after all fields are written. After any false return out can still
    // hold the bytes written so far, which must not be sent.
    return out.size() <= kMaxRecordBytes;
}

// Empty input is a valid record with no fields. After a false return out may hold the fields read
// before the failure, so callers must ignore it.
bool DecodeStreamRecordInto(std::span<const uint8_t> bytes, Array& out, const CodecLimits& limits) {
    out.clear();
    if (bytes.size() > kMaxRecordBytes) return false;
    ByteReader in(bytes);
    while (!in.AtEnd()) {
        // Tested before decoding, so 64 fields pass and a 65th is refused even if well formed.
        if (out.size() >= kMaxRecordFields) return false;
        std::optional<Value> v = DecodeField(in, limits);
        if (!v) return false;
        out.push_back(std::move(*v));
    }
    return true;
}

std::optional<std::vector<uint8_t>> EncodeStreamRecord(const Array& values,
                                                       std::span<const FieldPrecision> precision,
                                                       const CodecLimits& limits) {
    std::vector<uint8_t> bytes;
    if (!EncodeStreamRecordInto(values, precision, bytes, limits)) return std::nullopt;
    return bytes;
}

std::optional<Array> DecodeStreamRecord(std::span<const uint8_t> bytes, const CodecLimits& limits) {
    Array values;
    if (!DecodeStreamRecordInto(bytes, values, limits)) return std::nullopt;
    return values;
}

}  // namespace net
