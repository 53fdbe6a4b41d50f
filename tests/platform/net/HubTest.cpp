// What only the in-process hub promises: its clock, its link model and its determinism; plus
// offline mode, which rides on a private service.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/net/NetHarness.h"

namespace net::test {
namespace {

// Drives clients over an in-process hub whose clock moves by the steps the tests pass in, so
// latency, loss, timeouts and repeatability can be checked without real waiting. HubRoom holds the
// hub and its peers: Run steps the hub and then services each client, and Gather brings the peers
// into one room. Results are read from the peers' recorders and from client state. Two tests do
// without HubRoom: one polls a bare transport with no client behind it, the other runs a client in
// offline mode.
constexpr double kFrame = 1.0 / 64.0;
constexpr int32_t kSceneViewForHub = 7;

// The hub is declared first and so destroyed last, after the peers whose transports it created. An
// entry in links has the same index as its peer and does not own the transport, so it is valid
// only while that peer lives.
struct HubRoom {
    explicit HubRoom(uint64_t seed = 1) : hub(TestServiceSettings(), seed) {}

    Peer& Add(const std::string& name, const LinkSettings& link = {}) {
        auto transport = hub.CreateTransport(link);
        // The raw pointer must be taken before the transport is moved into the peer. The returned
        // reference survives later Add calls, because growing the vector moves the unique_ptrs and
        // not the peers.
        links.push_back(transport.get());
        ClientSettings settings;
        settings.appVersion = kTestVersion;
        peers.push_back(std::make_unique<Peer>(std::move(transport), settings, name));
        return *peers.back();
    }

    void Run(double seconds) {
        // A frame of 1/64 s is exact in binary, so the sum does not drift: Run(1.0) is exactly 64
        // frames and Run(kFrame) is exactly one.
        for (double t = 0; t < seconds; t += kFrame) {
            hub.Step(kFrame);
            for (auto& p : peers) p->client.Service();
        }
    }

    // Connects every peer; the first creates room "r" and the others join it.
    void Gather() {
        for (auto& p : peers) p->client.Connect();
        Run(1.0);
        peers[0]->client.CreateRoom("r", {});
        Run(1.0);
        // The room must exist before anyone joins it, hence the separate second of hub time for
        // connecting, creating and joining.
        for (size_t i = 1; i < peers.size(); ++i) peers[i]->client.JoinRoom("r");
        Run(1.0);
    }

    InProcessHub hub;
    std::vector<HubTransport*> links;
    std::vector<std::unique_ptr<Peer>> peers;
};

TEST(Hub, PingAndServiceTimeFollowTheLink) {
    for (double ms : {0.0, 50.0, 200.0}) {
        HubRoom room;
        Peer& p = room.Add("p");
        room.links[0]->SetPing(ms);
        p.client.Connect();
        room.Run(6.0);
        EXPECT_EQ(p.client.Ping(), static_cast<int>(ms)) << ms;
        // Symmetric latency: the estimate is exact up to rounding.
        EXPECT_NEAR(p.client.ServerTime(), room.hub.Now(), 1e-9) << ms;
    }

    HubRoom room;
    Peer& p = room.Add("p");
    p.client.Connect();
    room.Run(2.0);
    // The ping changes on a live connection, so the estimate has to move away from the value it
    // had settled on.
    room.links[0]->SetPing(300);
    room.Run(6.0);
    EXPECT_EQ(p.client.Ping(), 300);
}

struct Received {
    std::vector<std::string> calls;
    std::vector<int32_t> stream;
    bool operator==(const Received&) const = default;
};

// Sends one stream record a frame for 200 frames and a call on every fourth, which makes 50 calls.
// Each record carries its frame number, so the received values show directly what was lost or
// reordered. The last three seconds let delayed messages arrive before the result is read.
Received SendThroughABadLink(uint64_t seed) {
    HubRoom room(seed);
    LinkSettings bad{0.04, 0.06, 0.3};
    room.Add("a", bad);
    room.Add("b", bad);
    room.Gather();
    Client& a = room.peers[0]->client;
    int32_t body = a.Instantiate("Player", {}, core::Quaternion::identity);
    for (int i = 0; i < 200; ++i) {
        if (i % 4 == 0) a.Rpc(body, "Call" + std::to_string(i / 4), RpcTarget::Others);
        a.SendStream(body, Array{Value(int32_t{i})});
        room.Run(kFrame);
    }
    room.Run(3.0);
    Received r;
    r.calls = room.peers[1]->events.CallNames();
    for (const StreamRecord& s : room.peers[1]->events.streams) r.stream.push_back(*s.data[0].AsInt());
    return r;
}

TEST(Hub, ABadLinkLosesNoCallAndNeverDeliversAnOldRecordAfterANewOne) {
    Received r = SendThroughABadLink(7);
    ASSERT_EQ(r.calls.size(), 50u);
    for (size_t i = 0; i < r.calls.size(); ++i) EXPECT_EQ(r.calls[i], "Call" + std::to_string(i));
    EXPECT_GT(r.stream.size(), 50u);
    EXPECT_LT(r.stream.size(), 200u);  // loss is real
    EXPECT_TRUE(std::is_sorted(r.stream.begin(), r.stream.end()));
    // No equal neighbours in a sorted list means no duplicates, so the received records are
    // strictly increasing.
    EXPECT_EQ(std::adjacent_find(r.stream.begin(), r.stream.end()), r.stream.end());

    // Same seed, same run; another seed, another loss pattern.
    EXPECT_EQ(SendThroughABadLink(7), r);
    EXPECT_NE(SendThroughABadLink(8).stream, r.stream);
}

TEST(Hub, ConnectGivesUpWhenTheServiceNeverAnswers) {
    HubRoom room;
    Peer& p = room.Add("far", {20.0, 0.0, 0.0});
    p.client.Connect();
    // Still connecting after 9.5 s and failed after 10.5 s: the two checks pin the moment the
    // client gives up to a window of one second.
    room.Run(9.5);
    EXPECT_EQ(p.client.State(), ClientState::Connecting);
    room.Run(1.0);
    EXPECT_EQ(p.events.disconnects, std::vector{DisconnectCause::ConnectFailed});
    EXPECT_EQ(p.client.State(), ClientState::Disconnected);
}

TEST(Hub, AConnectionThatNeverSaysHelloIsClosed) {
    InProcessHub hub(TestServiceSettings());
    auto transport = hub.CreateTransport();
    bool up = false;
    std::vector<DisconnectCause> causes;
    ClientTransport::Handlers handlers{[&] { up = true; }, [](Channel, std::span<const uint8_t>) {},
                                       [&](DisconnectCause c) { causes.push_back(c); }};
    transport->Connect();
    // Twelve seconds of hub time. Polling only receives, so the service hears nothing from this
    // connection; the up flag shows that it did open before it was closed.
    for (int i = 0; i < 64 * 12; ++i) {
        hub.Step(kFrame);
        transport->Poll(handlers);
    }
    EXPECT_TRUE(up);
    EXPECT_EQ(causes, std::vector{DisconnectCause::ServerTimeout});
    EXPECT_EQ(hub.Service().ConnectionCount(), 0u);
}

TEST(Hub, AListenerRemovedDuringACallbackIsNotCalledAfterwards) {
    HubRoom room;
    room.Add("a");
    room.Add("b");
    room.Gather();
    Client& b = room.peers[1]->client;
    // Unregisters both the listener behind it and itself while the client is still delivering the
    // call to its listeners.
    struct Remover : ClientListener {
        Client* client = nullptr;
        ClientListener* other = nullptr;
        int calls = 0;
        void OnRemoteCall(const RemoteCall&) override {
            ++calls;
            client->RemoveListener(*other);
            client->RemoveListener(*this);
        }
    };
    struct Count : ClientListener {
        int calls = 0;
        void OnRemoteCall(const RemoteCall&) override { ++calls; }
    };
    Remover remover;
    Count later;
    remover.client = &b;
    remover.other = &later;
    // The recorder is taken out and added again last, so the order is remover, later, recorder.
    // Its three calls then show that removals in mid-delivery do not cut off the listeners further
    // down.
    b.RemoveListener(room.peers[1]->events);
    b.AddListener(remover);
    b.AddListener(later);
    b.AddListener(room.peers[1]->events);
    for (int i = 0; i < 3; ++i) room.peers[0]->client.Rpc(kSceneViewForHub, "Ping", RpcTarget::Others);
    room.Run(0.5);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(later.calls, 0);  // removed before its turn in the first call
    EXPECT_EQ(room.peers[1]->events.calls.size(), 3u);
}

TEST(Hub, OfflineModeIsARoomOfOne) {
    InProcessHub hub;
    Peer p(hub.CreateTransport(), ClientSettings{}, "solo");
    ASSERT_TRUE(p.client.ConnectOffline());
    EXPECT_TRUE(p.client.IsOfflineMode());
    p.client.Service();
    p.client.Service();
    EXPECT_TRUE(p.client.IsConnected());
    p.client.CreateRoom("", {});
    p.client.Service();
    ASSERT_TRUE(p.client.InRoom());
    EXPECT_TRUE(p.client.IsMasterClient());
    int32_t view = p.client.Instantiate("Bot", {}, core::Quaternion::identity, {}, true);
    EXPECT_TRUE(p.client.IsMine(view));
    p.client.Rpc(view, "Hello", RpcTarget::AllBuffered);
    p.client.SetRoomProperties(Table{{"Team1Score", 1}});
    p.client.Service();
    p.client.Service();
    // The call is buffered as well as run for its sender, yet it is heard exactly once.
    EXPECT_EQ(p.events.CallNames(), std::vector<std::string>{"Hello"});
    EXPECT_EQ(p.client.Room()->properties.GetInt("Team1Score"), 1);
    p.client.Disconnect();
    EXPECT_FALSE(p.client.IsOfflineMode());
    EXPECT_EQ(hub.Service().ConnectionCount(), 0u);  // the hub never saw it
}

}  // namespace
}  // namespace net::test
