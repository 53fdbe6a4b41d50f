#pragma once
// The transport of offline mode: a private room service inside the client, reached without a
// wire. Everything a room does works the same, with this peer as the only player.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/net/RoomService.h"
#include "platform/net/Transport.h"

namespace net {

class OfflineTransport final : public ClientTransport, private ServiceOutput {
public:
    explicit OfflineTransport(std::function<double()> clock);
    ~OfflineTransport() override;

    void Connect() override;
    void Disconnect() override;
    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Poll(const Handlers& handlers) override;
    double Now() const override { return m_clock(); }

private:
    void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> bytes) override;
    void Close(ConnectionId connection, DisconnectCause cause) override;

    std::function<double()> m_clock;
    std::unique_ptr<RoomService> m_service;
    bool m_connectPending = false;
    bool m_connected = false;
    std::optional<DisconnectCause> m_closed;
    std::deque<std::pair<Channel, std::vector<uint8_t>>> m_inbound;
};

}  // namespace net
