/*
 * Carries messages between a client and a room server over one ENet peer. Connect only starts an
 * attempt; its outcome and everything received reach the caller through the handlers that Poll
 * calls, so Poll has to run regularly. Send appends to a per-channel batch that leaves at the next
 * Flush or Poll. Impl holds the link state, and its Close returns it to unconnected for a local or
 * remote disconnect alike. ENet's process-wide start-up and the address parser are here too.
 */
#include "platform/net/udp/UdpClientTransport.h"

#include <enet/enet.h>

#include <charconv>
#include <chrono>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/net/Batch.h"
#include "platform/net/udp/EnetInit.h"

namespace net {

// The first call's result is kept, so a failed initialisation is not retried in this process.
// Concurrent callers wait in call_once until ok is set.
bool EnsureEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

bool ParseHostPort(std::string_view text, std::string& host, uint16_t& port, bool allowZero) {
    // The last colon splits the text, so "::1:5055" gives host "::1" and port 5055. The outputs
    // stay untouched on every failure.
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
    std::string_view digits = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check rejects trailing characters, as in "80x"; 70000 fits an unsigned, so the range
    // is tested before narrowing to 16 bits.
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 65535 ||
        (value == 0 && !allowZero)) {
        return false;
    }
    host = std::string(text.substr(0, colon));
    port = static_cast<uint16_t>(value);
    return true;
}

struct UdpClientTransport::Impl {
    std::string host;
    uint16_t port;
    UdpLinkSettings settings;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ENetHost* enetHost = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool failedToStart = false;
    BatchWriter queued[2];  // per channel, until the next flush

    // Hands the batches to ENet, channel 0 first. Without a connected peer they are discarded, not
    // kept for a later connection.
    void SendQueued() {
        for (int c = 0; c < 2; ++c) {
            BatchWriter& q = queued[c];
            q.Finish();
            for (std::vector<uint8_t>& bytes : q.Ready()) {
                if (!peer || !connected) break;
                ENetPacket* packet =
                    enet_packet_create(bytes.data(), bytes.size(), c == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
                // ENet takes over the packet only when the send succeeds.
                if (packet && enet_peer_send(peer, static_cast<enet_uint8>(c), packet) != 0)
                    enet_packet_destroy(packet);
            }
            q.Ready().clear();
        }
    }

    void Close() {
        if (peer && connected) {
            // enet_peer_disconnect_now discards what ENet still has queued, so the last messages
            // are flushed first. It raises no local event, so Poll does not report a local close.
            SendQueued();
            enet_host_flush(enetHost);
            enet_peer_disconnect_now(peer, 0);
        } else if (peer) {
            enet_peer_reset(peer);
        }
        if (enetHost) enet_host_destroy(enetHost);
        enetHost = nullptr;
        peer = nullptr;
        connected = false;
        for (BatchWriter& q : queued) q = BatchWriter();
    }
};

UdpClientTransport::UdpClientTransport(std::string host, uint16_t port, UdpLinkSettings settings)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->host = std::move(host);
    m_impl->port = port;
    m_impl->settings = settings;
}

UdpClientTransport::~UdpClientTransport() {
    m_impl->Close();
}

double UdpClientTransport::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_impl->start).count();
}

void UdpClientTransport::Connect() {
    Impl& s = *m_impl;
    s.Close();
    // Start failures are only noted in this flag; the next Poll reports them as ConnectFailed.
    s.failedToStart = false;
    ENetAddress address{};
    if (!EnsureEnet() || enet_address_set_host(&address, s.host.c_str()) != 0) {
        core::LogWarning("network: cannot resolve room server host '" + s.host + "'");
        s.failedToStart = true;
        return;
    }
    address.port = s.port;
    s.enetHost = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!s.enetHost) {
        s.failedToStart = true;
        return;
    }
    s.enetHost->maximumPacketSize = kMaxMessageBytes;
    s.peer = enet_host_connect(s.enetHost, &address, 2, 0);
    if (!s.peer) {
        s.Close();
        s.failedToStart = true;
        return;
    }
    auto ms = [](double seconds) { return static_cast<enet_uint32>(seconds * 1000.0); };
    // Minimum and maximum are equal, so the retry limit of 32 cannot end the link before
    // idleTimeout: 10.0 s becomes 10000 ms for both.
    enet_peer_timeout(s.peer, 32, ms(s.settings.idleTimeout), ms(s.settings.idleTimeout));
    enet_peer_ping_interval(s.peer, ms(s.settings.keepAliveInterval));
}

void UdpClientTransport::Disconnect() {
    m_impl->Close();
    m_impl->failedToStart = false;
}

void UdpClientTransport::Send(Channel channel, std::span<const uint8_t> bytes) {
    Impl& s = *m_impl;
    if (!s.peer || !s.connected) return;
    s.queued[channel == Channel::Reliable ? 0 : 1].Add(bytes);
}

void UdpClientTransport::Flush() {
    Impl& s = *m_impl;
    if (!s.enetHost) return;
    s.SendQueued();
    enet_host_flush(s.enetHost);
}

void UdpClientTransport::Poll(const Handlers& handlers) {
    Impl& s = *m_impl;
    if (s.failedToStart) {
        // Cleared before the call, since the handler may call Connect and set it anew.
        s.failedToStart = false;
        handlers.disconnected(DisconnectCause::ConnectFailed);
        return;
    }
    if (!s.enetHost) return;
    ENetHost* host = s.enetHost;
    s.SendQueued();
    ENetEvent event;
    // A handler may call Disconnect or Connect, which destroy this host, so the pointer is
    // compared before each use.
    while (s.enetHost == host && enet_host_service(host, &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                s.connected = true;
                handlers.connected();
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                Channel channel = event.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
                // Copy out first: a handler may close the host, which frees the packet's peer.
                std::vector<uint8_t> data(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
                bool framed = ForEachMessage(data, [&](std::span<const uint8_t> message) {
                    if (s.enetHost == host) handlers.received(channel, message);
                });
                if (!framed) handlers.received(channel, data);  // the client counts it malformed
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                bool wasConnected = s.connected;
                // ENet has already ended this peer; with the pointer cleared, Close sends nothing
                // and just destroys the host.
                s.peer = nullptr;
                s.Close();
                // The server's Close sends its cause as event.data, while a timeout carries 0. Any
                // loss before the connect event counts as ConnectFailed.
                DisconnectCause cause = !wasConnected     ? DisconnectCause::ConnectFailed
                                        : event.data != 0 ? static_cast<DisconnectCause>(event.data)
                                                          : DisconnectCause::ClientTimeout;
                // Called last, with the state already reset, so the handler may call Connect at
                // once.
                handlers.disconnected(cause);
                return;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    if (s.enetHost == host) enet_host_flush(host);
}

}  // namespace net
