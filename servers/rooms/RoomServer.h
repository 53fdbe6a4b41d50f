#pragma once
// The room server: the room service behind UDP, on a thread of its own. `kx rooms` runs one;
// tests and benchmarks start one on an ephemeral loopback port.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/RoomService.h"
#include "platform/net/udp/UdpServer.h"

namespace rooms {

inline constexpr uint16_t kDefaultPort = 5056;

struct RoomServerSettings {
    std::string host = "127.0.0.1";
    uint16_t port = kDefaultPort;  // 0: ephemeral, see Port()
    // Clients must send this app version; empty accepts any.
    std::string appVersion;
    double idleTimeout = 10.0;  // seconds without a word from a client before it is dropped
    size_t maxPeers = 4000;
    size_t maxPeersPerAddress = 32;  // connections from one IP address at once
    uint32_t maxBadMessages = 16;
    // Bytes the server may hold for joiners in all rooms (0: a quarter of the memory).
    size_t maxHeldBytes = 0;
};

class RoomServer {
public:
    explicit RoomServer(const RoomServerSettings& settings);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds and starts serving; false with a readable reason when the port cannot be had.
    bool Start(std::string& error);
    // Stops serving and joins the thread; safe to call twice.
    void Stop();
    uint16_t Port() const;
    // A copy of the service's counters as of the last pass of the server loop.
    net::ServiceStats Stats() const;
    // CPU seconds the server thread has used, as of the last pass of the loop.
    double CpuSeconds() const;
    // Datagrams and bytes through the server's socket, as of the last pass of the loop.
    net::UdpWireStats WireStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace rooms
