/*
 * Simulates the network between a room service and its clients inside one process. Each client has
 * a link with two lanes of packets, and a packet gets its arrival time at the moment it is sent.
 * Step moves the clock, hands the due upward packets to the service and lets it tick; replies wait
 * in the downward lanes until the client's Poll takes them. The clock, links and spare buffers
 * live in one core shared by the hub and its transports, so a client's message reaches the service
 * only through Step.
 */
#include "platform/net/InProcessHub.h"

#include <algorithm>
#include <vector>

namespace net {

namespace {

struct Packet {
    enum class Kind : uint8_t { Data, Connect, Disconnect };
    double at;
    uint64_t order;  // global send order: ties in `at` keep it
    ConnectionId connection;
    Kind kind;
    Channel channel;
    uint64_t sequence;  // per direction, for sequencing unreliable data
    DisconnectCause cause;
    std::vector<uint8_t> bytes;
};

// Gives a strict order, as `order` differs for every packet of a hub. std::sort is not stable, so
// without the second key two reliable packets given the same arrival time could swap.
bool Earlier(const Packet& a, const Packet& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
}

// One direction of a link.
struct Lane {
    // Kept in send order, not arrival order: jitter can make a later packet due first, so TakeDue
    // has to look at the whole list.
    std::vector<Packet> packets;
    double lastReliableAt = 0;
    // Starts at 1 so that the first packet is above the initial lastUnreliableDelivered. Reliable
    // packets take numbers too; the gaps do not matter because only the order of numbers is
    // compared.
    uint64_t nextSequence = 1;
    uint64_t lastUnreliableDelivered = 0;
};

struct Link {
    LinkSettings settings;
    // Each link draws from its own state, so traffic on one link does not shift the delays and
    // losses of another.
    uint64_t rng;
    ConnectionId connection = 0;  // 0: no connection
    bool serviceClosed = false;   // the service closed it; the client is told, nothing more goes up
    Lane up;                      // client to service
    Lane down;                    // service to client
};

// A SplitMix64 step: the state moves on by a fixed odd constant and the result is a mixed copy of
// it, so even neighbouring seeds give unrelated numbers.
uint64_t NextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them into [0, 1). The
// result is never 1, so a loss of 1 hits every message.
double Uniform(uint64_t& state) {
    return static_cast<double>(NextRandom(state) >> 11) * 0x1.0p-53;
}

}  // namespace

// The service calls Send and Close on this object from inside its own callbacks, so both must work
// in the middle of Step.
struct HubCore final : ServiceOutput {
    HubCore(ServiceSettings settings, uint64_t seed) : seed(seed), service(*this, std::move(settings)) {}

    uint64_t seed;
    double now = 0;
    uint64_t order = 0;
    ConnectionId nextConnection = 1;
    std::vector<Link> links;
    std::vector<uint32_t> linkOfConnection;  // index by connection id; UINT32_MAX: none
    RoomService service;

    // The pointer goes into a vector that CreateTransport may reallocate: use it at once and do
    // not store it. Transports keep an index for the same reason.
    Link* LinkOf(ConnectionId id) {
        if (id >= linkOfConnection.size() || linkOfConnection[id] == UINT32_MAX) return nullptr;
        return &links[linkOfConnection[id]];
    }

    // Schedules one packet. Connect and Disconnect count as reliable whatever channel is passed.
    // With latency 0.1 and no jitter, a reliable packet that is "lost" arrives after 0.1 + 0.2 =
    // 0.3 seconds; with latency 0.01 the 0.05 floor applies and it takes 0.06.
    void Push(Link& link, Lane& lane, ConnectionId id, Packet::Kind kind, Channel channel,
              std::span<const uint8_t> bytes, DisconnectCause cause = DisconnectCause::None) {
        const LinkSettings& s = link.settings;
        double delay = s.latency + (s.jitter > 0 ? s.jitter * Uniform(link.rng) : 0.0);
        bool reliable = kind != Packet::Kind::Data || channel == Channel::Reliable;
        if (s.loss > 0 && Uniform(link.rng) < s.loss) {
            if (!reliable) return;
            delay += std::max(0.05, 2 * s.latency);  // the resend after a missing acknowledgement
        }
        double at = now + delay;
        if (reliable) {
            // A reliable packet may not overtake the one before it. If the first is due at 0.3 and
            // the next works out at 0.2, the next is moved to 0.3 and `order` keeps it second.
            at = std::max(at, lane.lastReliableAt);
            lane.lastReliableAt = at;
        }
        lane.packets.push_back({at, order++, id, kind, channel, lane.nextSequence++, cause, Spare()});
        lane.packets.back().bytes.assign(bytes.begin(), bytes.end());
    }

    // Byte buffers of delivered packets, kept for the next ones: a steady flow allocates nothing.
    std::vector<std::vector<uint8_t>> spares;
    std::vector<uint8_t> Spare() {
        if (spares.empty()) return {};
        std::vector<uint8_t> b = std::move(spares.back());
        spares.pop_back();
        return b;
    }
    // Lists for Poll to deliver from, lent and given back (a handler may poll another transport).
    std::vector<std::vector<Packet>> dueLists;
    std::vector<Packet> BorrowDueList() {
        if (dueLists.empty()) return {};
        std::vector<Packet> list = std::move(dueLists.back());
        dueLists.pop_back();
        return list;
    }
    void Recycle(std::vector<Packet>& packets) {
        for (Packet& p : packets) {
            p.bytes.clear();
            spares.push_back(std::move(p.bytes));
        }
        packets.clear();
    }

    // Moves the packets of `lane` due by now into `out` (emptied first), in arrival order, with
    // unreliable ones that a newer one overtook left out (and recycled).
    void TakeDue(Lane& lane, std::vector<Packet>& out) {
        // The list comes from an earlier use and keeps its capacity, which is why it is passed in
        // and not returned.
        out.clear();
        size_t kept = 0;
        for (size_t i = 0; i < lane.packets.size(); ++i) {
            // Packets still on the way are moved down over the gaps. The kept != i test avoids
            // moving a packet onto itself, which could empty its buffer.
            if (lane.packets[i].at > now) {
                if (kept != i) lane.packets[kept] = std::move(lane.packets[i]);
                ++kept;
            } else {
                out.push_back(std::move(lane.packets[i]));
            }
        }
        lane.packets.erase(lane.packets.begin() + static_cast<std::ptrdiff_t>(kept), lane.packets.end());
        std::sort(out.begin(), out.end(), Earlier);
        size_t w = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            Packet& p = out[i];
            if (p.kind == Packet::Kind::Data && p.channel == Channel::Unreliable) {
                // If unreliable packet 5 was delivered and 4 arrives later, 4 is dropped. The mark
                // lives in the lane, so this also holds across calls.
                if (p.sequence < lane.lastUnreliableDelivered) {
                    p.bytes.clear();
                    spares.push_back(std::move(p.bytes));
                    continue;
                }
                lane.lastUnreliableDelivered = p.sequence;
            }
            if (w != i) out[w] = std::move(p);
            ++w;
        }
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(w), out.end());
    }

    void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> bytes) override {
        Link* link = LinkOf(connection);
        // A connection stays in the table after its client has left, until the Disconnect packet
        // arrives, so the link's current id must match too.
        if (link && link->connection == connection && !link->serviceClosed) {
            Push(*link, link->down, connection, Packet::Kind::Data, channel, bytes);
        }
    }

    void Close(ConnectionId connection, DisconnectCause cause) override {
        Link* link = LinkOf(connection);
        if (!link || link->connection != connection || link->serviceClosed) return;
        // Pushed before serviceClosed is set, and on the reliable lane, so the client first gets
        // the reliable data sent before it. The table entry stays until the client polls this
        // packet or disconnects by itself.
        Push(*link, link->down, connection, Packet::Kind::Disconnect, Channel::Reliable, {}, cause);
        link->serviceClosed = true;
        link->up.packets.clear();
    }

    std::vector<Packet> due;                            // scratch of Step
    std::vector<std::pair<uint32_t, Packet>> arrivals;  // scratch of Step

    void Step(double dt) {
        double end = now + dt;
        // Set to the end first because TakeDue compares against `now`; a packet due exactly at the
        // end is included.
        now = end;
        // Everything due from every client, in one arrival order.
        arrivals.clear();
        for (uint32_t i = 0; i < links.size(); ++i) {
            TakeDue(links[i].up, due);
            for (Packet& p : due) arrivals.emplace_back(i, std::move(p));
        }
        // Each lane was sorted by itself; this merges the clients, so the service sees messages in
        // the order a real host would.
        std::sort(arrivals.begin(), arrivals.end(),
                  [](const auto& a, const auto& b) { return Earlier(a.second, b.second); });
        for (auto& [index, p] : arrivals) {
            Link& link = links[index];
            ConnectionId id = p.connection;
            // The service answers at the moment the message arrived, not at the end of the step.
            now = p.at;
            if (p.kind == Packet::Kind::Connect) {
                if (link.connection != id) continue;  // superseded by a newer attempt
                service.OnConnect(id, p.at);
                // OnConnect may have closed the connection already; then the client gets only the
                // Disconnect.
                if (link.connection == id && !link.serviceClosed) {
                    Push(link, link.down, id, Packet::Kind::Connect, Channel::Reliable, {});
                }
            } else if (p.kind == Packet::Kind::Disconnect) {
                // No check against link.connection here: the client has already set it to 0, or to
                // a newer id, when it sent this packet.
                service.OnDisconnect(id, p.at);
                linkOfConnection[id] = UINT32_MAX;
            } else if (link.connection == id && !link.serviceClosed) {
                service.OnMessage(id, p.channel, p.bytes, p.at);
            }
        }
        // A separate pass, so packets skipped above give back their buffers too.
        for (auto& [index, p] : arrivals) {
            p.bytes.clear();
            spares.push_back(std::move(p.bytes));
        }
        arrivals.clear();
        now = end;
        service.Tick(now);
    }
};

HubTransport::HubTransport(std::shared_ptr<HubCore> core, uint32_t linkIndex)
    : m_core(std::move(core)), m_link(linkIndex) {}

// The Disconnect packet stays in the shared core, so the service hears of it in a later Step even
// though this object is gone.
HubTransport::~HubTransport() {
    Disconnect();
}

// Applies to packets sent from now on; those in flight keep the arrival time they were given.
void HubTransport::SetLink(const LinkSettings& link) {
    m_core->links[m_link].settings = link;
}
LinkSettings HubTransport::Link() const {
    return m_core->links[m_link].settings;
}
void HubTransport::SetPing(double milliseconds) {
    // Milliseconds to seconds and round trip to one way in one division: 100 gives 0.05 each way.
    SetLink({milliseconds / 2000.0, 0.0, 0.0});
}
ConnectionId HubTransport::Connection() const {
    return m_core->links[m_link].connection;
}
double HubTransport::Now() const {
    return m_core->now;
}

void HubTransport::Connect() {
    HubCore& c = *m_core;
    Disconnect();
    // The net:: prefix is needed because the member function Link hides the struct of that name.
    net::Link& link = c.links[m_link];
    ConnectionId id = c.nextConnection++;
    // Ids start at 1 and are not reused, so the table grows with every connection and entry 0
    // stays unused.
    if (c.linkOfConnection.size() <= id) c.linkOfConnection.resize(id + 1, UINT32_MAX);
    c.linkOfConnection[id] = m_link;
    link.connection = id;
    link.serviceClosed = false;
    // Only the downward lane is reset. The upward one may still carry the Disconnect of the old
    // connection, and its lastReliableAt keeps this Connect behind it.
    link.down = {};
    c.Push(link, link.up, id, Packet::Kind::Connect, Channel::Reliable, {});
}

void HubTransport::Disconnect() {
    HubCore& c = *m_core;
    net::Link& link = c.links[m_link];
    if (link.connection == 0) return;
    ConnectionId id = link.connection;
    if (!link.serviceClosed) {
        // Packets already sent still arrive first, as on a wire that flushes before closing.
        c.Push(link, link.up, id, Packet::Kind::Disconnect, Channel::Reliable, {});
    } else {
        // The service has ended this connection itself, so no packet will go up to clear the
        // entry.
        c.linkOfConnection[id] = UINT32_MAX;
    }
    link.connection = 0;
    link.down = {};
}

void HubTransport::Send(Channel channel, std::span<const uint8_t> bytes) {
    HubCore& c = *m_core;
    net::Link& link = c.links[m_link];
    if (link.connection == 0 || link.serviceClosed) return;
    c.Push(link, link.up, link.connection, Packet::Kind::Data, channel, bytes);
}

void HubTransport::Poll(const Handlers& handlers) {
    HubCore& c = *m_core;
    if (c.links[m_link].connection == 0) return;
    ConnectionId id = c.links[m_link].connection;
    // This transport's own scratch list (a handler may poll another transport of the hub); its
    // packets' buffers go back to the hub however the loop ends.
    struct Borrowed {
        HubCore& core;
        std::vector<Packet> packets;
        // Runs on every way out of Poll, including an early return or an exception from a handler.
        ~Borrowed() {
            core.Recycle(packets);
            core.dueLists.push_back(std::move(packets));
        }
    } borrowed{c, c.BorrowDueList()};
    std::vector<Packet>& due = borrowed.packets;
    c.TakeDue(c.links[m_link].down, due);
    for (Packet& p : due) {
        // A handler may disconnect (or reconnect) this transport: stop at once.
        if (c.links[m_link].connection != id) return;
        switch (p.kind) {
            case Packet::Kind::Connect:
                handlers.connected();
                break;
            case Packet::Kind::Data:
                // Set before the handler runs, so ArrivalTime gives the scheduled arrival of this
                // message and not the time of the poll.
                m_arrival = p.at;
                handlers.received(p.channel, p.bytes);
                break;
            case Packet::Kind::Disconnect: {
                net::Link& link = c.links[m_link];
                // All state is cleared before the handler is told, so it may call Connect at once
                // without its new connection being wiped afterwards.
                link.connection = 0;
                link.down = {};
                c.linkOfConnection[id] = UINT32_MAX;
                handlers.disconnected(p.cause);
                return;
            }
        }
    }
}

InProcessHub::InProcessHub(ServiceSettings settings, uint64_t seed)
    : m_core(std::make_shared<HubCore>(std::move(settings), seed)) {}

// Transports share ownership of the core, so they may outlive the hub; without Step the clock then
// stands still.
InProcessHub::~InProcessHub() = default;

std::unique_ptr<HubTransport> InProcessHub::CreateTransport(const LinkSettings& link) {
    net::Link l;
    l.settings = link;
    // Depends on the seed and the number of links before it, so creating transports in the same
    // order repeats the same run.
    l.rng = m_core->seed * 0x100000001b3ull + m_core->links.size() + 1;
    m_core->links.push_back(std::move(l));
    return std::make_unique<HubTransport>(m_core, static_cast<uint32_t>(m_core->links.size() - 1));
}

void InProcessHub::Step(double dt) {
    m_core->Step(dt);
}
double InProcessHub::Now() const {
    return m_core->now;
}
RoomService& InProcessHub::Service() {
    return m_core->service;
}

// Counts packets that are already due but not yet taken by Step or Poll as well.
size_t InProcessHub::InFlight() const {
    size_t n = 0;
    for (const net::Link& l : m_core->links) n += l.up.packets.size() + l.down.packets.size();
    return n;
}

}  // namespace net
