#pragma once
// Tagged binary codec for net::Value. Every value is one tag byte and its payload; integers
// are zig-zag varints, floats little-endian IEEE, lengths and counts varints. Decoding trusts
// no size: every length is checked against the limits and the bytes left, and a malformed
// input fails cleanly (std::nullopt) without reading past the end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/Value.h"

namespace net {

struct CodecLimits {
    // Bytes of one string (UTF-8 is not checked: strings are opaque here).
    uint32_t maxStringBytes = 4096;
    // Elements of one array or entries of one table.
    uint32_t maxCount = 4096;
    // Arrays and tables inside each other; the outermost value is depth 1.
    uint32_t maxDepth = 8;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void U8(uint8_t v) { m_out.push_back(v); }
    void VarU64(uint64_t v);
    void VarI64(int64_t v);
    void F32(float v);
    void F64(double v);
    void Bytes(const void* data, size_t size);

private:
    std::vector<uint8_t>& m_out;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}
    bool U8(uint8_t& v);
    bool VarU64(uint64_t& v);
    bool VarI64(int64_t& v);
    bool F32(float& v);
    bool F64(double& v);
    bool Bytes(size_t size, std::string& out);
    size_t Remaining() const { return m_data.size() - m_pos; }
    bool AtEnd() const { return m_pos == m_data.size(); }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

// Appends the encoding of `value`. Fails (false, output unspecified) when the value breaks the
// limits or holds a non-finite number, so that nothing the other side would refuse is sent.
bool EncodeValue(ByteWriter& out, const Value& value, const CodecLimits& limits = {});
std::optional<Value> DecodeValue(ByteReader& in, const CodecLimits& limits = {});
// The same into `out`, reusing the memory of the arrays it already holds (a steady stream of
// records of one shape decodes without allocating). On failure `out` is unspecified.
bool DecodeValueInto(ByteReader& in, Value& out, const CodecLimits& limits = {});

// Whole-buffer helpers: the decode fails when bytes are left over.
std::optional<std::vector<uint8_t>> EncodeToBytes(const Value& value, const CodecLimits& limits = {});
std::optional<Value> DecodeFromBytes(std::span<const uint8_t> bytes, const CodecLimits& limits = {});

}  // namespace net
