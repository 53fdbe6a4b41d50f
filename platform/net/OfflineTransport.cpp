/*
 * Runs a private room service for a single client and passes messages to it by direct calls.
 * Connect only prepares a fresh service; the first Poll completes the connection, and each Poll
 * ticks the service and delivers the answers queued since. A client's Send reaches the service at
 * once, but everything the service says waits in the queue for a Poll.
 */
#include "platform/net/OfflineTransport.h"

namespace net {

namespace {
constexpr ConnectionId kOnlyConnection = 1;
}

OfflineTransport::OfflineTransport(std::function<double()> clock) : m_clock(std::move(clock)) {}

OfflineTransport::~OfflineTransport() = default;

void OfflineTransport::Connect() {
    // The cast is made here because ServiceOutput is a private base, which make_unique could not
    // convert to.
    m_service = std::make_unique<RoomService>(static_cast<ServiceOutput&>(*this));
    m_inbound.clear();
    m_closed.reset();
    m_connected = false;
    m_connectPending = true;
}

void OfflineTransport::Disconnect() {
    m_service.reset();
    m_inbound.clear();
    m_connected = false;
    m_connectPending = false;
    m_closed.reset();
}

void OfflineTransport::Send(Channel channel, std::span<const uint8_t> bytes) {
    if (m_connected && m_service) m_service->OnMessage(kOnlyConnection, channel, bytes, Now());
}

void OfflineTransport::Poll(const Handlers& handlers) {
    if (m_connectPending) {
        m_connectPending = false;
        // Set before the handler runs, so that it can already send.
        m_connected = true;
        m_service->OnConnect(kOnlyConnection, Now());
        handlers.connected();
    }
    // Also covers a connected handler that called Disconnect.
    if (!m_service) return;
    m_service->Tick(Now());
    // Handlers may send, and the service may answer at once; those answers wait for the next
    // poll, as they would on a wire.
    size_t count = m_inbound.size();
    for (size_t i = 0; i < count && !m_inbound.empty(); ++i) {
        auto [channel, bytes] = std::move(m_inbound.front());
        m_inbound.pop_front();
        handlers.received(channel, bytes);
        if (!m_service) return;  // a handler disconnected
    }
    // The close is reported only after the queue is empty, so the last messages before it still
    // arrive, in a later poll if needed.
    if (m_closed && m_inbound.empty()) {
        DisconnectCause cause = *m_closed;
        // Done first so that the handler may call Connect without losing the new service.
        Disconnect();
        handlers.disconnected(cause);
    }
}

void OfflineTransport::Send(ConnectionId, Channel channel, std::span<const uint8_t> bytes) {
    m_inbound.emplace_back(channel, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void OfflineTransport::Close(ConnectionId, DisconnectCause cause) {
    m_closed = cause;
    m_connected = false;
}

}  // namespace net
