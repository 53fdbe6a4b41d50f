#pragma once
// Several messages of one channel in one wire packet, so that a service pass (or a client's
// frame) costs one datagram per peer in the common case. A batch is the marker byte 0 (no
// message code is 0) and then, per message, its length as a varint and its bytes. A packet that
// does not start with the marker is one bare message.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/Codec.h"

namespace net {

inline constexpr uint8_t kBatchMarker = 0;
// Batches stay below one datagram of the UDP wire (its MTU less its headers).
inline constexpr size_t kBatchBytes = 1200;

// Collects the messages of one channel for one peer and cuts them into packets.
class BatchWriter {
public:
    // Adds a message; packets that filled up are moved to `ready`.
    void Add(std::span<const uint8_t> message);
    // Moves what is left into `ready` (a single message goes bare).
    void Finish();
    bool Empty() const { return m_count == 0 && m_ready.empty(); }
    // The finished packets, in order; cleared by the caller once sent.
    std::vector<std::vector<uint8_t>>& Ready() { return m_ready; }

private:
    std::vector<uint8_t> m_current;  // the batch being filled
    size_t m_firstHeader = 0;        // marker and length of its first message
    size_t m_count = 0;
    std::vector<std::vector<uint8_t>> m_ready;
};

// Calls `each` with every message of `packet` (the packet itself when it is not a batch).
// False, with nothing called, when the batch framing is broken or a message is empty.
template <typename F>
bool ForEachMessage(std::span<const uint8_t> packet, F&& each) {
    if (packet.empty() || packet[0] != kBatchMarker) {
        each(packet);
        return true;
    }
    // Check the framing whole first: a broken batch is refused, not half delivered.
    for (int pass = 0; pass < 2; ++pass) {
        size_t pos = 1;
        while (pos < packet.size()) {
            ByteReader in(packet.subspan(pos));
            uint64_t size = 0;
            if (!in.VarU64(size) || size == 0 || size > in.Remaining()) return false;
            size_t header = packet.size() - pos - in.Remaining();
            if (pass == 1) each(packet.subspan(pos + header, static_cast<size_t>(size)));
            pos += header + static_cast<size_t>(size);
        }
        if (pos == 1) return false;  // a marker and nothing else
    }
    return true;
}

}  // namespace net
