#pragma once
// The two seams between the message logic and the wires: what a client sends and polls, and
// what the room service hands back to whichever host carries it (in-process hub or UDP).
#include <cstdint>
#include <functional>
#include <span>

#include "platform/net/Protocol.h"

namespace net {

using ConnectionId = uint32_t;

// Client side. One transport carries one connection at a time.
class ClientTransport {
public:
    struct Handlers {
        std::function<void()> connected;
        std::function<void(Channel, std::span<const uint8_t>)> received;
        std::function<void(DisconnectCause)> disconnected;
    };

    virtual ~ClientTransport() = default;
    // Starts a connection attempt; `connected` or `disconnected` follows from a later Poll.
    virtual void Connect() = 0;
    // Closes the connection; queued reliable messages are flushed first where the wire allows.
    virtual void Disconnect() = 0;
    // Queues a message; a wire that batches sends what was queued at the next Flush or Poll.
    virtual void Send(Channel channel, std::span<const uint8_t> bytes) = 0;
    // Sends what was queued now (the end of a client's frame).
    virtual void Flush() {}
    // Hands everything that arrived to the handlers, in arrival order.
    virtual void Poll(const Handlers& handlers) = 0;
    // Local clock in seconds (monotonic); the client's time sync is measured against it.
    virtual double Now() const = 0;
    // While `received` runs: the local time the message arrived, which a wire that queues
    // between polls knows better than Now().
    virtual double ArrivalTime() const { return Now(); }
};

// Service side: the host that carries the service's messages to its connections.
class ServiceOutput {
public:
    virtual ~ServiceOutput() = default;
    virtual void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> bytes) = 0;
    // Ends the connection after the messages already sent to it.
    virtual void Close(ConnectionId connection, DisconnectCause cause) = 0;
};

}  // namespace net
