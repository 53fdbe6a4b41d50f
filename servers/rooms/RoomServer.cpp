/*
 * Runs a UDP server loop on a background thread and lets other threads read its figures. Start
 * binds on the caller's thread, then launches the loop, which copies the counters under a mutex
 * after each pass. The statistics getters return those copies instead of reading the service while
 * it works. Stop raises an atomic flag and joins the thread.
 */
#include "servers/rooms/RoomServer.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/net/udp/UdpServer.h"

namespace rooms {

namespace {

net::UdpServerSettings UdpSettings(const RoomServerSettings& s) {
    net::UdpServerSettings u;
    u.host = s.host;
    u.port = s.port;
    u.maxPeers = s.maxPeers;
    u.maxPeersPerAddress = s.maxPeersPerAddress;
    u.link.idleTimeout = s.idleTimeout;
    return u;
}

net::ServiceSettings ServiceSettingsOf(const RoomServerSettings& s) {
    net::ServiceSettings service;
    service.appVersion = s.appVersion;
    service.maxBadMessages = s.maxBadMessages;
    // Zero leaves the default of ServiceSettings in place.
    if (s.maxHeldBytes > 0) service.maxHeldBytes = s.maxHeldBytes;
    return service;
}

}  // namespace

struct RoomServer::Impl {
    explicit Impl(const RoomServerSettings& settings)
        : server(UdpSettings(settings), ServiceSettingsOf(settings)) {}

    net::UdpServer server;
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex statsMutex;
    net::ServiceStats stats;
    net::UdpWireStats wire;
    double cpuSeconds = 0;
};

namespace {
// The clock counts the calling thread only, so this must run inside the server loop; called from a
// getter it would measure the getter's thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

RoomServer::RoomServer(const RoomServerSettings& settings) : m_impl(std::make_unique<Impl>(settings)) {}

RoomServer::~RoomServer() {
    // The loop holds a raw pointer to Impl, and destroying a joinable std::thread ends the
    // process, so the join must come before m_impl goes.
    Stop();
}

bool RoomServer::Start(std::string& error) {
    if (m_impl->thread.joinable()) return true;
    if (!m_impl->server.Start(error)) return false;
    // The thread logs to the default sink (stderr), which is safe from any thread.
    m_impl->thread = std::thread([impl = m_impl.get()] {
        // Relaxed order is enough, as the flag publishes no other data.
        while (!impl->stop.load(std::memory_order_relaxed)) {
            impl->server.RunOnce(1);
            // Locked only after the pass, so getters wait for the copying and not for network
            // work.
            std::lock_guard lock(impl->statsMutex);
            impl->stats = impl->server.Service().Stats();
            impl->wire = impl->server.WireStats();
            impl->cpuSeconds = ThreadCpuSeconds();
        }
    });
    return true;
}

void RoomServer::Stop() {
    if (!m_impl->thread.joinable()) return;
    m_impl->stop = true;
    // The flag is read between passes, so this waits for the current RunOnce to return. Afterwards
    // the thread is no longer joinable, and a repeated Stop returns at the check above.
    m_impl->thread.join();
}

double RoomServer::CpuSeconds() const {
    std::lock_guard lock(m_impl->statsMutex);
    return m_impl->cpuSeconds;
}

net::UdpWireStats RoomServer::WireStats() const {
    std::lock_guard lock(m_impl->statsMutex);
    return m_impl->wire;
}

uint16_t RoomServer::Port() const {
    return m_impl->server.Port();
}

net::ServiceStats RoomServer::Stats() const {
    std::lock_guard lock(m_impl->statsMutex);
    return m_impl->stats;
}

}  // namespace rooms
