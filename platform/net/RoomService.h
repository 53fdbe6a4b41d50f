#pragma once
// The room service: connections, the lobby and its room list, rooms with actors, the master
// client, properties, remote calls, networked objects, state streams and custom events. Pure
// logic on bytes in and bytes out; the in-process hub and the UDP room server both drive it.
// Not thread-safe: its host calls it from one thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/net/Codec.h"
#include "platform/net/Transport.h"

namespace net {

// A quarter of the physical memory (1 GiB when it cannot be read).
size_t DefaultHeldBytes();

struct ServiceSettings {
    // Clients must send exactly this app version; empty accepts any.
    std::string appVersion;
    // A connection that has not said hello by then is closed.
    double helloTimeout = 10.0;
    // Lobby members get a changed room list at most this often (seconds).
    double roomListInterval = 0.25;
    // Malformed or forbidden messages tolerated from one connection before it is closed.
    uint32_t maxBadMessages = 16;
    // Buffered calls and object records kept per room for joiners; further buffered calls are
    // still delivered to the members present and their sender is told (BufferFull), and a
    // further object is undone (its creator gets it destroyed and told why).
    size_t maxBufferedPerRoom = 20000;
    // The same records may hold this many bytes per room at most; past it the same rules apply.
    size_t maxBufferedBytesPerRoom = size_t{2} << 20;
    // What the whole service may hold for joiners: every room's records and join state. Past it
    // the records above are refused in every room, property writes are refused (TooLarge), and
    // creating or joining a room fails with ServerBusy; rooms already running go on. Default: a
    // quarter of the machine's memory.
    size_t maxHeldBytes = DefaultHeldBytes();
    size_t maxRooms = 10000;
    size_t maxConnections = 10000;
    // Players per room when the creator asks for 0 ("no limit").
    uint8_t defaultMaxPlayers = 255;
    CodecLimits limits;
};

struct ServiceStats {
    uint64_t received = 0;   // messages taken in
    uint64_t sent = 0;       // messages handed to the output (one per receiver)
    uint64_t malformed = 0;  // undecodable or undeclared messages
    uint64_t forbidden = 0;  // well-formed but not allowed (spoofed actor, foreign view, wrong state)
    uint64_t dropped = 0;    // harmless but void (call on a destroyed view, player already gone)
    uint64_t closedForAbuse = 0;
    uint64_t overBudget = 0;  // records, writes, creates and joins refused for memory
};

class RoomService {
public:
    explicit RoomService(ServiceOutput& output, ServiceSettings settings = {});
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // `now` is the service clock in seconds since the service started; it must not go back.
    void OnConnect(ConnectionId connection, double now);
    void OnMessage(ConnectionId connection, Channel channel, std::span<const uint8_t> bytes, double now);
    void OnDisconnect(ConnectionId connection, double now);
    // Sends room lists that changed and closes connections that never said hello.
    void Tick(double now);

    const ServiceStats& Stats() const;
    size_t RoomCount() const;
    size_t ConnectionCount() const;
    // Bytes held for one room (members, properties, buffered records); 0 for an unknown room.
    size_t RoomMemoryBytes(std::string_view roomName) const;
    // Bytes counted against maxHeldBytes: every room's records for joiners and join state.
    size_t HeldBytes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace net
