// The client's handling of whatever a hostile service might send, after it has joined a room.
// Input: [length byte][bytes...] repeated, each handed over as one message.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/net/Client.h"
#include "platform/net/Protocol.h"

namespace {

// An in-memory transport: Connect() only sets a flag, the next Poll() reports the connection and
// hands over the queued messages in order, and sent data is dropped.
struct ScriptedTransport final : net::ClientTransport {
    std::deque<std::vector<uint8_t>> inbound;
    bool connectPending = false;
    void Connect() override { connectPending = true; }
    void Disconnect() override {}
    void Send(net::Channel, std::span<const uint8_t>) override {}
    void Poll(const Handlers& h) override {
        // The flag is cleared before the callback, so a Connect() made inside it is kept for the
        // next poll.
        if (connectPending) {
            connectPending = false;
            h.connected();
        }
        while (!inbound.empty()) {
            // The message leaves the queue before the handler runs, so its bytes stay alive in the
            // local variable whatever happens to the queue.
            auto bytes = std::move(inbound.front());
            inbound.pop_front();
            h.received(net::Channel::Reliable, bytes);
        }
    }
    // A fixed clock keeps runs repeatable.
    double Now() const override { return 1.0; }
};

// A message that cannot be encoded becomes an empty one.
std::vector<uint8_t> Msg(net::Ev ev, std::vector<net::Value> args) {
    return net::EncodeMessage(ev, std::move(args)).value_or(std::vector<uint8_t>{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto transport = std::make_unique<ScriptedTransport>();
    // Taken before the move: the client then owns the transport, but the object stays where it is.
    ScriptedTransport& t = *transport;
    net::Client client(std::move(transport), {});
    client.Connect();
    t.inbound.push_back(Msg(net::Ev::Welcome, {0.5, int32_t{1}}));
    client.Service();
    client.CreateRoom("r", {});
    net::Array players{net::Value(net::Table{{net::key::kActor, 1}, {net::key::kNickname, "me"}})};
    t.inbound.push_back(Msg(net::Ev::JoinedRoom, {"r", int32_t{1}, int32_t{1}, uint8_t{8}, true, true, true,
                                                  net::Table{}, players, net::Array{}, net::Array{}, 0.5}));
    client.Service();
    size_t i = 0;
    while (i < size) {
        size_t length = data[i++];
        // The last message is clipped to what remains: a length byte of 200 with 5 bytes left
        // gives 5.
        if (length > size - i) length = size - i;
        t.inbound.emplace_back(data + i, data + i + length);
        i += length;
        // Lengths such as 3, 10 and 17 toggle the pause, so the input also picks when messages
        // arrive paused.
        if (length % 7 == 3) client.SetPaused(!client.IsPaused());
        client.Service();
    }
    client.SetPaused(false);
    client.Service();
    return 0;
}
