// The room server under a connect flood: one source sends thousands of ENet connects that
// never complete, from another loopback address, while a real client connects from 127.0.0.1.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/net/Client.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "platform/net/udp/UdpServer.h"
#include "servers/rooms/RoomServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends the first packet of a connect for every peer of a fresh host, then never answers, so
// the server holds each attempt half-open. A new host (a new port) every round keeps it coming.
class Flood {
public:
    Flood(uint16_t port, int perRound) : m_port(port), m_perRound(perRound) {
        m_thread = std::thread([this] { Run(); });
    }
    ~Flood() {
        m_stop = true;
        m_thread.join();
    }
    int Sent() const { return m_sent.load(); }
    // False once it could not make its host (it stops then).
    bool Running() const { return !m_failed.load(); }

private:
    void Run() {
        ENetAddress bind{};
        enet_address_set_host_ip(&bind, "127.0.0.2");
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = m_port;
        while (!m_stop) {
            ENetHost* host = enet_host_create(&bind, static_cast<size_t>(m_perRound), 2, 0, 0);
            if (!host) {
                m_failed = true;
                return;
            }
            for (int i = 0; i < m_perRound && !m_stop; ++i) {
                if (!enet_host_connect(host, &server, 2, 0)) break;
                ++m_sent;
                if (i % 256 == 255) enet_host_flush(host);  // spread the burst a little
            }
            enet_host_flush(host);
            for (int i = 0; i < 20 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            enet_host_destroy(host);  // resets its peers without a word to the server
        }
    }

    uint16_t m_port;
    int m_perRound;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

// Seconds until a fresh client is connected (said hello and was welcomed), or -1.
double ConnectSeconds(uint16_t port) {
    net::Client client(std::make_unique<net::UdpClientTransport>("127.0.0.1", port), net::ClientSettings{});
    auto start = Clock::now();
    client.Connect();
    while (Clock::now() - start < std::chrono::seconds(5)) {
        client.Service();
        if (client.IsConnected()) return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

TEST(ConnectFlood, ARealClientStillConnectsQuicklyWhileOneSourceFloods) {
    ASSERT_EQ(enet_initialize(), 0);  // for the flood's own hosts
    rooms::RoomServerSettings settings;
    settings.port = 0;
    rooms::RoomServer server(settings);  // default slots (4000) and per-address limit
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    Flood flood(server.Port(), 4095);  // with two rounds, more attempts than the server has slots
    while (flood.Sent() < 8190 && flood.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(flood.Running());

    // A machine under load may stall any one attempt; the best of three shows the server's
    // answer time, and every attempt must get in.
    double best = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        double seconds = ConnectSeconds(server.Port());
        ASSERT_GE(seconds, 0) << "attempt " << attempt << " never connected";
        best = std::min(best, seconds);
    }
    EXPECT_LT(best, 0.5);
    server.Stop();
}

TEST(ConnectFlood, HalfOpenAttemptsAreDroppedAndTheirSlotsComeBack) {
    net::UdpServerSettings settings;
    settings.maxPeers = 40;
    settings.maxPeersPerAddress = 40;  // the flood may take every slot
    net::UdpServer server(settings, net::ServiceSettings{});
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        while (!stop) server.RunOnce(1);
    });
    {
        Flood flood(server.Port(), 40);
        while (server.HalfOpenDropped() < 80 && flood.Running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(flood.Running());
    }
    // Once the flood stops, its attempts go and a real client finds a slot.
    EXPECT_GE(ConnectSeconds(server.Port()), 0);
    stop = true;
    loop.join();
}

}  // namespace
