/*
 * Runs a UDP server on a background thread so that tests reach a room service through real
 * sockets. The constructor starts the server before the thread, so transports can ask for its port
 * at once; the destructor raises the stop flag and joins before the server is destroyed.
 */
#include "tests/platform/net/UdpWire.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/net/udp/UdpServer.h"

namespace net::test {
namespace {

class UdpWire final : public Wire {
public:
    explicit UdpWire(ServiceSettings settings) : m_server(UdpServerSettings{}, std::move(settings)) {
        std::string error;
        if (!m_server.Start(error)) throw std::runtime_error(error);
        m_thread = std::thread([this] {
            while (!m_stop) m_server.RunOnce(1);
        });
    }
    ~UdpWire() override {
        m_stop = true;
        m_thread.join();
    }
    std::unique_ptr<ClientTransport> NewTransport() override {
        return std::make_unique<UdpClientTransport>("127.0.0.1", m_server.Port());
    }
    void Step() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    // Step sleeps for at least 1 ms, so this allows five seconds or more.
    int PatienceFrames() const override { return 5000; }
    std::string Name() const override { return "udp"; }

private:
    UdpServer m_server;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<Wire> MakeUdpWire(ServiceSettings settings) {
    return std::make_unique<UdpWire>(std::move(settings));
}

}  // namespace net::test
