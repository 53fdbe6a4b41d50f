#pragma once
// The service side of the UDP wire: one ENet host that feeds a RoomService. Single-threaded:
// whoever owns it calls RunOnce in a loop.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/RoomService.h"
#include "platform/net/udp/UdpClientTransport.h"

namespace net {

struct UdpServerSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: an ephemeral port, see Port()
    size_t maxPeers = 4000;
    // Connections (complete or not) from one IP address at once; further attempts from it go
    // unanswered, so that one source cannot take every slot.
    size_t maxPeersPerAddress = 32;
    // A connection whose handshake has not completed by then is dropped without a word.
    double halfOpenTimeout = 2.0;
    // Stream records to a peer wait up to this long for company before they are sent (calls
    // and other reliable messages go at the end of each pass and take the waiting records
    // along). Peers whose clients tick on service time send together, so one datagram per peer
    // carries a tick's records of the whole room. 0: every pass sends everything.
    double streamHold = 0.004;
    UdpLinkSettings link;
};

// What crossed the socket: UDP datagrams and their payload bytes (without IP and UDP headers).
struct UdpWireStats {
    uint64_t datagramsSent = 0;
    uint64_t bytesSent = 0;
    uint64_t datagramsReceived = 0;
    uint64_t bytesReceived = 0;
};

class UdpServer {
public:
    UdpServer(UdpServerSettings settings, ServiceSettings service);
    ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // Binds the socket; false with a readable reason when that fails.
    bool Start(std::string& error);
    uint16_t Port() const;
    // Waits up to `timeoutMs` for traffic, handles everything that arrived, ticks the service
    // and sends what it produced (stream records after their hold).
    void RunOnce(int timeoutMs);
    RoomService& Service();
    // Connections dropped because their handshake did not complete in time.
    uint64_t HalfOpenDropped() const;
    UdpWireStats WireStats() const;
    // Seconds since the server was made: the service clock.
    double Now() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace net
