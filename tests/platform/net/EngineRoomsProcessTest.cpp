// Two worlds against a real `kx rooms` process over UDP on loopback: a networked object, a
// buffered call replayed to the joiner, and the object's state stream.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/NetComponents.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkTransformView.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "tests/support/NetWorlds.h"
#include "tests/support/RoomsProcess.h"

namespace {

// Starts two worlds against a rooms server running as its own process and checks that an object,
// two buffered calls and a later move all reach the second world. Beacon records the words and
// sender actors it is called with, so the test can inspect the guest's copy afterwards. The host
// connects, creates the room, instantiates the object and makes its calls before the guest
// connects, so the guest can learn of them only by replay. The static Network calls are made
// inside worlds.In with the peer they are meant for.
struct Beacon : eng::Behaviour, net::RpcReceiver {
    std::vector<std::string> words;
    std::vector<int32_t> senders;
    void RegisterRpcs(net::RpcTable& rpcs) override { rpcs.Add("Word", &Beacon::Word); }
    void Word(std::string w, const net::NetworkMessageInfo& info) {
        words.push_back(std::move(w));
        senders.push_back(info.sender);
    }
};

TEST(EngineOverUdp, AJoinerGetsTheObjectItsCallsAndItsStream) {
    kxtest::RoomsProcess server(KX_BINARY, "udp-1");
    ASSERT_NE(server.Port(), 0) << "banner: " << server.Banner();

    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    net::RegisterNetComponents(*reg);
    reg->Component<Beacon>("Beacon");
    // Kept as a plain number so that the transport factory can capture it by value and needs no
    // reference to the server object.
    uint16_t port = server.Port();
    // The version is the same string the server process was started with. The sleep after a step
    // is real time, because the answers come from another process over a socket.
    kxtest::NetWorlds worlds(kxtest::NetWorldsOptions{
        .appVersion = "udp-1",
        .registry = reg,
        .makeTransport = [port] { return std::make_unique<net::UdpClientTransport>("127.0.0.1", port); },
        .afterStep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }});
    worlds.WriteContent("templates/Beacon.json", R"({"name": "Beacon", "components": [
        {"type": "NetworkView"}, {"type": "NetworkTransformView"}, {"type": "Beacon"}]})");
    int host = worlds.AddPeer(), guest = worlds.AddPeer();
    constexpr int kPatience = 5000;

    ASSERT_TRUE(worlds.Connect(host));
    ASSERT_TRUE(worlds.In(host, [] { return net::Network::CreateRoom("udp", {}); }));
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Client(host).InRoom(); }, kPatience));
    eng::GameObject* beacon = worlds.In(host, [] {
        return net::Network::Instantiate("Beacon", {0, 1, 0}, core::Quaternion::identity);
    });
    ASSERT_NE(beacon, nullptr);
    // The beacon pointer belongs to the host's world; the view id is what both worlds share, and
    // the guest's copy is found by it.
    int32_t id = beacon->GetComponent<net::NetworkView>()->ViewId();
    worlds.In(host, [&] {
        beacon->GetComponent<net::NetworkView>()->Rpc("Word", net::RpcTarget::AllBuffered,
                                                      std::string("first"));
        beacon->GetComponent<net::NetworkView>()->Rpc("Word", net::RpcTarget::AllBuffered,
                                                      std::string("second"));
    });

    ASSERT_TRUE(worlds.Connect(guest));
    ASSERT_TRUE(worlds.In(guest, [] { return net::Network::JoinRoom("udp"); }));
    // Looks the view up again on each use and gives null until the guest has the object, so the
    // first wait tests the pointer before reading through it.
    auto copy = [&]() -> Beacon* {
        net::NetworkView* v = worlds.Net(guest).FindView(id);
        return v ? v->GetComponent<Beacon>() : nullptr;
    };
    ASSERT_TRUE(worlds.RunUntil([&] { return copy() && copy()->words.size() == 2; }, kPatience));
    EXPECT_EQ(copy()->words, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(copy()->senders, std::vector<int32_t>(2, worlds.Client(host).LocalActor()));

    // The host moves it; the copy follows through the stream.
    beacon->transform().SetLocalPosition({5, 1, 0});
    // The object starts at x = 0 and is moved to 5, so passing 4.9 takes nearly the whole move,
    // yet the copy need not land exactly on 5.
    ASSERT_TRUE(worlds.RunUntil([&] { return copy()->transform().localPosition().x > 4.9f; }, kPatience));
    EXPECT_GT(worlds.Client(guest).ServerTime(), 0.0);

    worlds.In(guest, [] { net::Network::Disconnect(); });
    worlds.In(host, [] { net::Network::Disconnect(); });
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
