// The room service under abuse, over every wire: forged view messages count against their sender,
// and what the service holds for joiners stays inside its per-room and server-wide budgets.
#include <gtest/gtest.h>

#include "tests/platform/net/RoomSuite.h"

namespace net::test {
namespace {

using RoomBounds = RoomSuite;

// Sends a message past the client's own checks on the channel its declaration names.
void RawOp(Peer& peer, Op op, std::vector<Value> args) {
    auto bytes = EncodeMessage(op, std::move(args));
    ASSERT_TRUE(bytes.has_value());
    Channel channel = FindMessageSpec(Direction::ToService, static_cast<uint8_t>(op))->channel;
    peer.wire->Send(channel, *bytes);
}

// A well-formed stream record holding one int.
Value Record(int32_t i) {
    auto bytes = EncodeStreamRecord(Array{Value(i)});
    return Value(std::string(bytes->begin(), bytes->end()));
}

TEST_P(RoomBounds, ForgedStreamsAndDestroysCountAgainstTheSender) {
    struct Case {
        const char* what;
        bool scene;  // on the scene view, else on the owner's object
        Op op;
    };
    const Case cases[] = {
        {"stream on another player's object", false, Op::Stream},
        {"destroy of another player's object", false, Op::Destroy},
        {"destroy of a scene view by a non-master", true, Op::Destroy},
    };
    int round = 0;
    for (const Case& c : cases) {
        std::string room = "r" + std::to_string(++round);
        Peer& owner = InNewRoom("owner", room);
        Peer& forger = Joined("forger", room);
        int32_t body = owner.client.Instantiate("Player", {}, core::Quaternion::identity);
        ASSERT_TRUE(Flush(owner, forger));
        int32_t view = c.scene ? kSceneView : body;
        // Streams are unreliable: send plenty, more than the limit in any case.
        for (int i = 0; i < 40; ++i) {
            if (c.op == Op::Stream) {
                RawOp(forger, Op::Stream, {view, Record(i)});
            } else {
                RawOp(forger, Op::Destroy, {view});
            }
        }
        ASSERT_TRUE(RunUntil([&] { return !forger.events.disconnects.empty(); })) << c.what;
        EXPECT_EQ(forger.events.disconnects[0], DisconnectCause::ProtocolViolation) << c.what;
        EXPECT_TRUE(owner.client.FindObject(body)) << c.what;  // nothing forged took effect
        EXPECT_TRUE(owner.events.destroyed.empty()) << c.what;
        EXPECT_TRUE(owner.events.streams.empty()) << c.what;
        owner.client.Disconnect();
        RunUntil([&] { return !owner.client.IsConnected(); });
    }
}

TEST_P(RoomBounds, TheFormerMastersViewMessagesRightAfterASwitchAreVoidNotOffences) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    // The master hands over only to a player it has heard of.
    ASSERT_TRUE(RunUntil([&] { return a.client.FindPlayer(b.client.LocalActor()) != nullptr; }));
    ASSERT_TRUE(a.client.SetMasterClient(b.client.LocalActor()));
    ASSERT_TRUE(RunUntil([&] { return a.client.MasterActor() == b.client.LocalActor(); }));
    // Records a sent as master just before it heard of the switch.
    for (int i = 0; i < 40; ++i) RawOp(a, Op::Stream, {kSceneView, Record(i)});
    ASSERT_TRUE(Flush(a, b));
    EXPECT_TRUE(a.events.disconnects.empty());
    EXPECT_TRUE(b.events.streams.empty());
}

TEST_P(RoomBounds, ABufferedCallPastTheRoomsBoundIsReportedToItsSender) {
    ServiceSettings settings = TestServiceSettings();
    settings.maxBufferedBytesPerRoom = 900;
    m_wire = MakeWire(GetParam(), settings);
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    const Array heavy{Value(std::string(500, 'x'))};
    a.client.Rpc(kSceneView, "Kept", RpcTarget::OthersBuffered, heavy);
    a.client.Rpc(kSceneView, "Passing", RpcTarget::OthersBuffered, heavy);
    ASSERT_TRUE(Flush(a, b));
    EXPECT_EQ(b.events.CallNames(), (std::vector<std::string>{"Kept", "Passing"}));  // present: both
    EXPECT_EQ(a.client.Stats().refusedForJoiners, 1u);

    // Another room has its own bound.
    Peer& c = InNewRoom("c", "other");
    c.client.Rpc(kSceneView, "Kept", RpcTarget::OthersBuffered, heavy);
    Peer& late = Joined("late", "other");
    ASSERT_TRUE(Flush(c, late));
    EXPECT_EQ(late.events.CallNames(), std::vector<std::string>{"Kept"});
    EXPECT_EQ(c.client.Stats().refusedForJoiners, 0u);
}

TEST_P(RoomBounds, TheServerWideBudgetRefusesNewRoomsUntilMemoryReturns) {
    ServiceSettings settings = TestServiceSettings();
    settings.maxHeldBytes = 8000;
    m_wire = MakeWire(GetParam(), settings);
    Peer& a = InNewRoom("a", "big");
    Peer& b = Joined("b", "big");
    const Array heavy{Value(std::string(1000, 'x'))};
    for (int i = 0; i < 8; ++i) a.client.Rpc(kSceneView, "Fill", RpcTarget::OthersBuffered, heavy);
    ASSERT_TRUE(Flush(a, b));
    EXPECT_EQ(b.events.calls.size(), 8u);  // members present get every call
    EXPECT_GT(a.client.Stats().refusedForJoiners, 0u);

    Peer& c = Connected("c");
    c.client.CreateRoom("new", {});
    ASSERT_TRUE(RunUntil([&] { return !c.events.createFailures.empty(); }));
    EXPECT_EQ(c.events.createFailures[0], OperationError::ServerBusy);
    EXPECT_STREQ(OperationErrorText(OperationError::ServerBusy), "The server is too busy for more games");

    // The running room goes on; once it closes its memory returns and new rooms can be made.
    b.client.Rpc(kSceneView, "StillHere", RpcTarget::Others);
    ASSERT_TRUE(Flush(b, a));
    EXPECT_EQ(a.events.CallNames().back(), "StillHere");
    a.client.LeaveRoom();
    b.client.LeaveRoom();
    ASSERT_TRUE(RunUntil([&] { return a.events.leftRoom == 1 && b.events.leftRoom == 1; }));
    c.client.CreateRoom("new", {});
    ASSERT_TRUE(RunUntil([&] { return c.client.InRoom(); }));
    if (auto* hub = dynamic_cast<HubWire*>(m_wire.get())) {
        c.client.LeaveRoom();
        ASSERT_TRUE(RunUntil([&] { return c.events.leftRoom == 1; }));
        EXPECT_EQ(hub->hub.Service().HeldBytes(), 0u);  // nothing is left counted
    }
}

INSTANTIATE_TEST_SUITE_P(Wires, RoomBounds, ::testing::ValuesIn(AvailableWires()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace net::test
