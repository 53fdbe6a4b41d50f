/*
 * Packs messages into size-limited batches: Add appends to the current one and closes it when the
 * next would not fit, and Finish closes the last.
 */
#include "platform/net/Batch.h"

namespace net {

void BatchWriter::Add(std::span<const uint8_t> message) {
    if (message.empty()) return;
    constexpr size_t kLengthBytes = 5;
    // With 1000 bytes held, a 195-byte message still fits (1000 + 5 + 195 = 1200); 196 starts a
    // new packet.
    if (m_count > 0 && m_current.size() + kLengthBytes + message.size() > kBatchBytes) Finish();
    if (m_count == 0) {
        m_current.clear();
        m_current.push_back(kBatchMarker);
    }
    ByteWriter out(m_current);
    out.VarU64(message.size());
    if (m_count == 0) m_firstHeader = m_current.size();
    out.Bytes(message.data(), message.size());
    ++m_count;
}

void BatchWriter::Finish() {
    if (m_count == 0) return;
    // One message gains nothing from the framing: it goes bare.
    if (m_count == 1)
        m_current.erase(m_current.begin(), m_current.begin() + static_cast<ptrdiff_t>(m_firstHeader));
    m_ready.push_back(std::move(m_current));
    m_current = {};
    m_count = 0;
}

}  // namespace net
