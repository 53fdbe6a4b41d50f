#pragma once
// The client side of the UDP wire (ENet underneath, kept out of this header): channel 0
// reliable and ordered, channel 1 unreliable and sequenced.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/Transport.h"

namespace net {

struct UdpLinkSettings {
    // No answer from the peer for this long ends the link (connect attempts included).
    double idleTimeout = 10.0;
    // Keep-alive probes while idle, so that a dead peer is noticed.
    double keepAliveInterval = 0.5;
};

// "HOST:PORT" with a numeric port 1..65535 (0 allowed when `allowZero`).
bool ParseHostPort(std::string_view text, std::string& host, uint16_t& port, bool allowZero = false);

class UdpClientTransport final : public ClientTransport {
public:
    UdpClientTransport(std::string host, uint16_t port, UdpLinkSettings settings = {});
    ~UdpClientTransport() override;

    void Connect() override;
    void Disconnect() override;
    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Flush() override;
    void Poll(const Handlers& handlers) override;
    double Now() const override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace net
