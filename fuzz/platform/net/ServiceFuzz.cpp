// The room service's message handler under hostile input. Four connections say hello, the
// first creates a room and the others join it, then the input is played as messages:
// [connection byte][channel byte][length byte][bytes...] repeated, with a clock step between.
#include <cstdint>
#include <vector>

#include "platform/net/Protocol.h"
#include "platform/net/RoomService.h"

namespace {

struct NullOutput final : net::ServiceOutput {
    void Send(net::ConnectionId, net::Channel, std::span<const uint8_t> bytes) override {
        sent += bytes.size();
    }
    void Close(net::ConnectionId, net::DisconnectCause) override {}
    size_t sent = 0;
};

void Say(net::RoomService& s, net::ConnectionId id, net::Op op, std::vector<net::Value> args, double now) {
    auto bytes = net::EncodeMessage(op, std::move(args));
    if (bytes) s.OnMessage(id, net::Channel::Reliable, *bytes, now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullOutput out;
    net::ServiceSettings settings;
    settings.maxBadMessages = 1000;  // keep the connections alive to reach deeper states
    net::RoomService service(out, settings);
    double now = 0;
    for (net::ConnectionId id = 1; id <= 4; ++id) {
        service.OnConnect(id, now);
        Say(service, id, net::Op::Hello, {"v", "", "p" + std::to_string(id), "u", net::kProtocolVersion},
            now);
    }
    Say(service, 1, net::Op::CreateRoom,
        {"r", uint8_t{8}, true, true, true, false, "", net::Table{{"k", 1}}, net::Array{net::Value("k")},
         net::Array{net::Value("f")}},
        now);
    for (net::ConnectionId id = 2; id <= 4; ++id) Say(service, id, net::Op::JoinRoom, {"r"}, now);

    size_t i = 0;
    while (i + 3 <= size) {
        net::ConnectionId id = 1 + data[i] % 5;  // 5: never connected
        auto channel = static_cast<net::Channel>(data[i + 1] & 1);
        size_t length = data[i + 2];
        i += 3;
        if (length > size - i) length = size - i;
        now += 0.01;
        if (data[i - 2] == 0xff) {
            service.OnDisconnect(id, now);
        } else {
            service.OnMessage(id, channel, {data + i, length}, now);
        }
        i += length;
        service.Tick(now);
    }
    return 0;
}
