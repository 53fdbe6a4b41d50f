#pragma once
// The compact wire form of a state-stream record: what an observed view writes at each tick,
// carried as an opaque byte string by the service. A record is a sequence of fields, each one
// tag byte and its payload:
//
//   tag  field      payload                                   precision
//   0    nil        -
//   1/2  bool       false / true (in the tag)
//   3    byte       1 byte
//   4    int        zig-zag varint                            exact
//   5    int64      zig-zag varint                            exact
//   6    float      4 bytes IEEE                              exact
//   7    double     8 bytes IEEE                              exact
//   8    vector3    3 x 4 bytes IEEE                          exact
//   9    position   3 zig-zag varints of centimetres          0.5 cm per axis (1 cm steps)
//   10   velocity   3 zig-zag varints of centimetres/second   0.5 cm/s per axis
//   11   rotation   4 bytes smallest-three: 2 bits for the    0.25 degree of rotation
//                   largest component, 3 x 10 bits for the
//                   others in [-1/sqrt2, 1/sqrt2]
//   12   string     varint length and bytes
//   13   value      the value codec's encoding (arrays, tables, player references)
//
// A position within the map bounds (each axis within +-81.9 m) takes 2 bytes per axis, within
// +-10 km 3; a position or velocity outside +-20 km travels as an exact vector3. Every quaternion
// travels as a rotation (normalised first). A record that does not decode (unknown tag, short
// payload, too many fields, a non-finite number) is refused whole, so a receiver never applies
// part of one.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/net/Codec.h"
#include "platform/net/Value.h"

namespace net {

// How a vector3 of a record is quantised.
enum class FieldPrecision : uint8_t { Exact, Position, Velocity };

// Bounds of one record: fields, and bytes on the wire.
inline constexpr size_t kMaxRecordFields = 64;
inline constexpr size_t kMaxRecordBytes = 2048;

// Precision the quantised forms keep: the largest error per axis within the map bounds, and the
// largest angle between a rotation and its decoded form.
inline constexpr float kPositionPrecision = 0.005f;        // metres
inline constexpr float kVelocityPrecision = 0.005f;        // metres per second
inline constexpr float kRotationPrecisionDegrees = 0.25f;  // degrees

// `precision` is per value (missing entries: Exact). Fails on a non-finite number, more than
// kMaxRecordFields values, a value the codec refuses, or a result past kMaxRecordBytes.
std::optional<std::vector<uint8_t>> EncodeStreamRecord(const Array& values,
                                                       std::span<const FieldPrecision> precision = {},
                                                       const CodecLimits& limits = {});
std::optional<Array> DecodeStreamRecord(std::span<const uint8_t> bytes, const CodecLimits& limits = {});
// The same into the caller's buffers (cleared first), which keep their memory between records.
bool EncodeStreamRecordInto(const Array& values, std::span<const FieldPrecision> precision,
                            std::vector<uint8_t>& out, const CodecLimits& limits = {});
bool DecodeStreamRecordInto(std::span<const uint8_t> bytes, Array& out, const CodecLimits& limits = {});

// The smallest-three packing on its own (the quaternion is normalised first; q and -q pack alike).
uint32_t PackRotation(const core::Quaternion& q);
core::Quaternion UnpackRotation(uint32_t packed);

}  // namespace net
