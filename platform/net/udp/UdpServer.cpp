/*
 * Runs a RoomService on an ENet host, translating between ENet peers and the service's connection
 * ids. RunOnce is one pass: events go through Handle into the service, stuck handshakes are swept,
 * the service ticks, and what it queued is sent. Impl is also the service's output; its Send only
 * queues, so that messages of a pass can share packets. An id stays in the peer's data pointer and
 * the peers map from the connect event until Close or a disconnect. Start must succeed before
 * RunOnce does anything.
 */
#include "platform/net/udp/UdpServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/net/Batch.h"
#include "platform/net/udp/EnetInit.h"

namespace net {

struct UdpServer::Impl final : ServiceOutput {
    Impl(UdpServerSettings settings, ServiceSettings serviceSettings)
        : settings(std::move(settings)), service(*this, std::move(serviceSettings)) {}

    // enet_host_destroy drops the peers without notifying them, so clients learn of it by their
    // own timeout.
    ~Impl() override {
        if (host) enet_host_destroy(host);
    }

    UdpServerSettings settings;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ENetHost* host = nullptr;
    // Starts at 1 because IdOf reads a null data pointer as 0, which means no connection.
    ConnectionId nextId = 1;
    struct Peer {
        ENetPeer* peer = nullptr;
        BatchWriter queued[2];  // per channel, until the end of the pass
        // Keeps Send from listing the id in the outer dirty list twice.
        bool dirty = false;
        bool reliableQueued = false;
        double streamsSince = -1;  // when the oldest waiting stream record was queued
    };
    std::unordered_map<ConnectionId, Peer> peers;
    std::vector<ConnectionId> dirty;  // peers with queued messages
    // Peers seen mid-handshake: the connect id of the attempt and when it was first seen.
    struct HalfOpen {
        enet_uint32 connectId;
        double since;
    };
    std::unordered_map<ENetPeer*, HalfOpen> halfOpen;
    double nextHalfOpenSweep = 0;
    uint64_t halfOpenDropped = 0;
    // Declared last, so the maps and lists that Send and Close use are constructed before the
    // service and destroyed after it.
    RoomService service;

    static bool InHandshake(const ENetPeer& peer) {
        return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
               peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
               peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
    }

    // Resets peers stuck in the handshake past halfOpenTimeout: a flood of connects that never
    // complete would otherwise hold slots (and retransmissions) for ENet's long timeouts.
    void SweepHalfOpen(double now) {
        if (now < nextHalfOpenSweep) return;
        // A short timeout is swept more often: 0.2 s gives a sweep every 0.05 s, so a stuck peer
        // outstays its limit only slightly.
        nextHalfOpenSweep = now + std::min(0.1, settings.halfOpenTimeout / 4);
        for (ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) {
            if (!InHandshake(*peer)) {
                if (!halfOpen.empty()) halfOpen.erase(peer);
                continue;
            }
            auto [it, added] = halfOpen.try_emplace(peer, HalfOpen{peer->connectID, now});
            // ENet reuses peer slots; another connect id in the same slot is a new attempt and
            // restarts the clock.
            if (!added && it->second.connectId != peer->connectID) it->second = {peer->connectID, now};
            if (now - it->second.since >= settings.halfOpenTimeout) {
                // The reset raises no event. None is needed, as ids are given out at the connect
                // event and the service does not know this peer yet.
                enet_peer_reset(peer);
                halfOpen.erase(it);
                ++halfOpenDropped;
            }
        }
    }

    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static ConnectionId IdOf(const ENetPeer* peer) {
        return static_cast<ConnectionId>(reinterpret_cast<uintptr_t>(peer->data));
    }

    // Queued per peer and channel; SendQueued hands each peer's pass to ENet as few packets.
    void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> bytes) override {
        auto it = peers.find(connection);
        if (it == peers.end()) return;
        Peer& p = it->second;
        p.queued[channel == Channel::Reliable ? 0 : 1].Add(bytes);
        // A reliable message makes the whole queue leave at the end of the pass, waiting stream
        // records included. Otherwise the first stream record sets the time and later ones cannot
        // extend it: with a streamHold of 0.05, records queued at 1.00 and 1.03 both leave in the
        // first pass from 1.05 on.
        if (channel == Channel::Reliable) {
            p.reliableQueued = true;
        } else if (p.streamsSince < 0) {
            p.streamsSince = Now();
        }
        if (!it->second.dirty) {
            it->second.dirty = true;
            dirty.push_back(connection);
        }
    }

    void SendQueued(Peer& p) {
        p.dirty = false;
        p.reliableQueued = false;
        p.streamsSince = -1;
        for (int c = 0; c < 2; ++c) {
            BatchWriter& q = p.queued[c];
            q.Finish();
            for (std::vector<uint8_t>& bytes : q.Ready()) {
                ENetPacket* packet =
                    enet_packet_create(bytes.data(), bytes.size(), c == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
                if (packet && enet_peer_send(p.peer, static_cast<enet_uint8>(c), packet) != 0)
                    enet_packet_destroy(packet);
            }
            q.Ready().clear();
        }
    }

    // Sends every peer's pass, except stream records still inside their hold.
    void SendAllQueued(double now) {
        size_t kept = 0;
        // Compacts the list in place, dropping ids whose peer is gone. With 4, 7 and 9 listed and
        // only 7 still held, 7 moves to slot 0 and the list shrinks to one.
        for (ConnectionId id : dirty) {
            auto it = peers.find(id);
            if (it == peers.end() || !it->second.dirty) continue;
            Peer& p = it->second;
            if (p.reliableQueued || now - p.streamsSince >= settings.streamHold) {
                SendQueued(p);
            } else {
                dirty[kept++] = id;
            }
        }
        dirty.resize(kept);
    }

    void Close(ConnectionId connection, DisconnectCause cause) override {
        auto it = peers.find(connection);
        if (it == peers.end()) return;
        // After the queued messages (the refusal among them); the service has forgotten the
        // connection already, so its disconnect event is not passed on.
        SendQueued(it->second);
        it->second.peer->data = nullptr;
        // ENet disconnects once the queued packets are out. The cause travels as event data, which
        // the client's Poll turns back into a DisconnectCause.
        enet_peer_disconnect_later(it->second.peer, static_cast<enet_uint32>(cause));
        peers.erase(it);
    }

    void Handle(const ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                ConnectionId id = nextId++;
                event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                auto ms = [](double s) { return static_cast<enet_uint32>(s * 1000.0); };
                enet_peer_timeout(event.peer, 32, ms(settings.link.idleTimeout),
                                  ms(settings.link.idleTimeout));
                enet_peer_ping_interval(event.peer, ms(settings.link.keepAliveInterval));
                // Entered before OnConnect, so that the service can already send to this id from
                // within that call.
                peers[id].peer = event.peer;
                service.OnConnect(id, Now());
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                ConnectionId id = IdOf(event.peer);
                // 0 marks a peer that Close has let go; its late packets are just destroyed.
                if (id != 0) {
                    Channel channel = event.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
                    // Points into the ENet packet, so the packet is destroyed only after the
                    // service has had every message.
                    std::span<const uint8_t> packet{event.packet->data, event.packet->dataLength};
                    double now = Now();
                    bool framed = ForEachMessage(
                        packet, [&](std::span<const uint8_t> m) { service.OnMessage(id, channel, m, now); });
                    if (!framed) service.OnMessage(id, channel, packet, now);  // counted as malformed
                }
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                ConnectionId id = IdOf(event.peer);
                // The slot will be reused, so the old id must not remain. The map entry goes
                // before OnDisconnect, and a Send to this id from there is dropped.
                event.peer->data = nullptr;
                if (id != 0) {
                    peers.erase(id);
                    service.OnDisconnect(id, Now());
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
};

UdpServer::UdpServer(UdpServerSettings settings, ServiceSettings service)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(service))) {}

UdpServer::~UdpServer() = default;

bool UdpServer::Start(std::string& error) {
    Impl& s = *m_impl;
    if (!EnsureEnet()) {
        error = "cannot initialise the UDP layer";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, s.settings.host.c_str()) != 0 &&
        enet_address_set_host(&address, s.settings.host.c_str()) != 0) {
        error = "cannot resolve listen address '" + s.settings.host + "'";
        return false;
    }
    address.port = s.settings.port;
    // enet_host_create returns null above ENet's peer limit, so a larger setting is capped.
    size_t peers = std::min<size_t>(s.settings.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    s.host = enet_host_create(&address, peers, 2, 0, 0);
    if (s.host) {
        s.host->maximumPacketSize = kMaxMessageBytes;
        // With 0 here ENet would refuse every connect, hence at least 1.
        s.host->duplicatePeers = std::max<size_t>(1, s.settings.maxPeersPerAddress);
    }
    if (!s.host) {
        error = "cannot listen on " + s.settings.host + ":" + std::to_string(s.settings.port) +
                " (address in use or not available)";
        return false;
    }
    return true;
}

uint16_t UdpServer::Port() const {
    return m_impl->host ? m_impl->host->address.port : 0;
}

void UdpServer::RunOnce(int timeoutMs) {
    Impl& s = *m_impl;
    if (!s.host) return;
    ENetEvent event;
    // Waits up to timeoutMs for the first event; enet_host_check_events then drains those already
    // queued without reading the socket. An error ends the loop, but the tick and the sends still
    // run.
    int result = enet_host_service(s.host, &event, static_cast<enet_uint32>(timeoutMs));
    while (result > 0) {
        s.Handle(event);
        result = enet_host_check_events(s.host, &event);
    }
    double now = s.Now();
    s.SweepHalfOpen(now);
    s.service.Tick(now);
    // The time is read again because Tick may queue records stamped after `now`. Against the old
    // value their age would be negative, and even a streamHold of 0 would keep them for another
    // pass.
    s.SendAllQueued(s.Now());
    enet_host_flush(s.host);
}

uint64_t UdpServer::HalfOpenDropped() const {
    return m_impl->halfOpenDropped;
}

UdpWireStats UdpServer::WireStats() const {
    UdpWireStats w;
    if (const ENetHost* h = m_impl->host) {
        w.datagramsSent = h->totalSentPackets;
        w.bytesSent = h->totalSentData;
        w.datagramsReceived = h->totalReceivedPackets;
        w.bytesReceived = h->totalReceivedData;
    }
    return w;
}

RoomService& UdpServer::Service() {
    return m_impl->service;
}
double UdpServer::Now() const {
    return m_impl->Now();
}

}  // namespace net
