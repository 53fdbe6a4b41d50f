// The room service as peers see it, over every wire: the in-process hub and UDP.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/Codec.h"
#include "tests/platform/net/RoomSuite.h"

namespace net::test {
namespace {

// Exercises the room service through the clients that talk to it: connecting, the lobby, joining,
// properties, calls, objects, streams and limits. A test builds its peers with the fixture's
// helpers, acts through a client and then waits with RunUntil or Flush before it reads the
// recorders, because what the service sends is delivered only as frames are stepped. Flush sends a
// marker event behind the earlier messages, so once it returns true a message missing from the
// recorder is truly absent and not just late. The instantiation at the end runs the tests once for
// each available wire.
TEST_P(RoomSuite, WrongVersionIsRefusedWithANamedCause) {
    Peer& old = Add("old", "test-0");
    old.client.Connect();
    ASSERT_TRUE(RunUntil([&] { return !old.events.disconnects.empty(); }));
    EXPECT_EQ(old.events.disconnects, std::vector{DisconnectCause::InvalidVersion});
    EXPECT_STREQ(DisconnectCauseName(old.client.LastDisconnectCause()), "InvalidVersion");
    // The refusal came before the client was ever told it was connected.
    EXPECT_FALSE(old.events.connected);

    Peer& ok = Connected("ok");
    ok.client.Disconnect();
    // No frame is stepped in between: the client reports its own disconnect at once.
    EXPECT_EQ(ok.events.disconnects, std::vector{DisconnectCause::DisconnectByClient});
}

TEST_P(RoomSuite, DisconnectingLeavesTheRoomAndReconnectingStartsFresh) {
    Peer& a = InNewRoom("a", "first");
    Peer& b = Joined("b", "first");
    a.client.Disconnect();
    // The client drops its room and player list inside Disconnect, without waiting for the
    // service.
    EXPECT_FALSE(a.client.InRoom());
    EXPECT_EQ(a.client.Players().size(), 0u);
    // Waits for the master switch as well as the departure, since the last check needs b to be
    // master by the time a returns.
    ASSERT_TRUE(RunUntil([&] { return b.events.left.size() == 1 && b.client.IsMasterClient(); }));

    ASSERT_TRUE(a.client.Connect());
    ASSERT_TRUE(RunUntil([&] { return a.client.IsConnected(); }));
    a.client.JoinRoom("first");
    ASSERT_TRUE(RunUntil([&] { return a.client.InRoom(); }));
    // A new member with a new actor number; the old one is not reused.
    EXPECT_EQ(a.client.LocalActor(), 3);
    EXPECT_EQ(a.client.MasterActor(), b.client.LocalActor());
}

// Three rooms are made but only two may be listed, since the third is not visible. Only the keys
// named in lobbyProperties are published, so "Hidden" must be missing from the entries, and a
// locked room shows a flag but not its password.
TEST_P(RoomSuite, LobbyListsRoomsInOrderWithThePublishedSubsetAndNoPassword) {
    RoomOptions open;
    open.maxPlayers = 4;
    open.customProperties = Table{{"GameMode", "TDM"}, {"Hidden", 1}, {"RoomPassworld", ""}};
    open.lobbyProperties = {"GameMode", "RoomPassworld"};
    InNewRoom("a", "first", open);
    RoomOptions locked = open;
    locked.password = "hunter2";
    locked.customProperties.Set("RoomPassworld", "*");
    InNewRoom("b", "second", locked);
    RoomOptions hidden;
    hidden.isVisible = false;
    InNewRoom("c", "hidden", hidden);

    Peer& browser = Connected("browser");
    browser.client.JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return browser.events.roomList.size() == 2; }));
    const auto& rooms = browser.client.RoomList();
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].name, "first");
    EXPECT_EQ(rooms[1].name, "second");
    EXPECT_EQ(rooms[0].playerCount, 1);
    EXPECT_EQ(rooms[0].maxPlayers, 4);
    EXPECT_EQ(rooms[0].properties, (Table{{"GameMode", "TDM"}, {"RoomPassworld", ""}}));
    EXPECT_FALSE(rooms[0].hasPassword);
    EXPECT_TRUE(rooms[1].hasPassword);
    EXPECT_EQ(rooms[1].properties.GetString("RoomPassworld"), "*");
    for (const RoomInfo& r : rooms) {
        // Looks at each published value whatever its key, so the password would be found under an
        // unexpected name too.
        for (size_t i = 0; i < r.properties.Size(); ++i) {
            EXPECT_NE(r.properties.ValueAt(i), Value("hunter2"));
        }
    }

    // A change of a published key reaches the list.
    m_peers[0]->client.SetRoomProperties(Table{{"GameMode", "FFA"}});
    ASSERT_TRUE(RunUntil([&] {
        return !browser.client.RoomList().empty() &&
               browser.client.RoomList()[0].properties.GetString("GameMode") == "FFA";
    }));
}

TEST_P(RoomSuite, LobbyListLeavesOutTheRoomsAMessageCannotHold) {
    // Five rooms publishing about 240 kB each: together more than one message holds.
    RoomOptions heavy;
    // Sixty values of 4000 characters make 240,000 bytes a room, and five such rooms 1.2 million.
    for (int k = 0; k < 60; ++k) {
        heavy.customProperties.Set(std::string("p").append(std::to_string(k)), std::string(4000, 'z'));
        heavy.lobbyProperties.push_back(std::string("p").append(std::to_string(k)));
    }
    for (int r = 0; r < 5; ++r) InNewRoom("host" + std::to_string(r), "heavy" + std::to_string(r), heavy);

    Peer& browser = Connected("browser");
    browser.client.JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return browser.events.roomListUpdates > 0; }));
    const auto& rooms = browser.client.RoomList();
    ASSERT_FALSE(rooms.empty());
    // The list is shortened by whole rooms: some are left out, but the first still carries all 60
    // of its properties.
    EXPECT_LT(rooms.size(), 5u);
    EXPECT_EQ(rooms[0].name, "heavy0");
    EXPECT_EQ(rooms[0].properties.Size(), 60u);
}

TEST_P(RoomSuite, PasswordIsCheckedByTheServiceAndRandomJoinAvoidsIt) {
    RoomOptions locked;
    locked.password = "hunter2";
    InNewRoom("host", "locked", locked);

    Peer& guest = Connected("guest");
    guest.client.JoinRoom("locked", "wrong");
    ASSERT_TRUE(RunUntil([&] { return !guest.events.joinFailures.empty(); }));
    EXPECT_EQ(guest.events.joinFailures.back(), OperationError::WrongPassword);
    EXPECT_STREQ(OperationErrorText(guest.events.joinFailures.back()), "Wrong room password");
    // A refused join leaves the client connected, so the same peer can go on to try a random join
    // and then the right password.
    EXPECT_EQ(guest.client.State(), ClientState::Connected);

    guest.client.JoinRandomRoom();
    // Failures of joins by name and of random joins go into the same list, so the second entry is
    // the answer to the random join.
    ASSERT_TRUE(RunUntil([&] { return guest.events.joinFailures.size() == 2; }));
    EXPECT_EQ(guest.events.joinFailures.back(), OperationError::NoMatchFound);

    guest.client.JoinRoom("locked", "hunter2");
    ASSERT_TRUE(RunUntil([&] { return guest.client.InRoom(); }));
    EXPECT_EQ(guest.client.Players().size(), 2u);
}

TEST_P(RoomSuite, JoinRandomTakesOnlyOpenVisibleRoomsWithRoom) {
    RoomOptions full;
    // The creator takes the only seat, so the room is full from the start.
    full.maxPlayers = 1;
    InNewRoom("a", "full", full);
    RoomOptions closed;
    closed.isOpen = false;
    InNewRoom("b", "closed", closed);
    RoomOptions tdm;
    tdm.customProperties = Table{{"GameMode", "TDM"}};
    InNewRoom("c", "tdm", tdm);
    // Open and visible but without a GameMode, so the seeker lands in "tdm" because of its filter
    // and not for want of another room.
    InNewRoom("d", "plain");

    Peer& seeker = Connected("seeker");
    seeker.client.JoinRandomRoom(Table{{"GameMode", "TDM"}});
    ASSERT_TRUE(RunUntil([&] { return seeker.client.InRoom(); }));
    EXPECT_EQ(seeker.client.Room()->name, "tdm");

    Peer& other = Connected("other");
    other.client.JoinRoom("full");
    other.client.JoinRoom("closed");  // refused locally: already joining
    ASSERT_TRUE(RunUntil([&] { return !other.events.joinFailures.empty(); }));
    EXPECT_EQ(other.events.joinFailures[0], OperationError::RoomFull);
}

TEST_P(RoomSuite, LateJoinerGetsTheRoomStateAndBufferedCallsInOrder) {
    RoomOptions options;
    options.customProperties = Table{{"TimeRoom", 600}};
    Peer& host = InNewRoom("host", "r", options);
    host.client.SetRoomProperties(Table{{"Team1Score", 3}});
    host.client.SetLocalPlayerProperties(Table{{"Team", "Delta"}});
    int32_t body =
        host.client.Instantiate("Player", {1, 2, 3}, core::Quaternion::identity, Array{Value("x")});
    // The id is returned at once, before a frame is stepped, so the calls below can already name
    // the object.
    ASSERT_NE(body, 0);
    for (int i = 0; i < 5; ++i)
        host.client.Rpc(body, "Step" + std::to_string(i), RpcTarget::AllBuffered, Array{Value(i)});
    host.client.Rpc(body, "NotKept", RpcTarget::Others);
    host.client.Rpc(kSceneView, "SceneKept", RpcTarget::OthersBuffered);
    // The sender's own copy of an All call ran at once; Others did not run here.
    EXPECT_EQ(host.events.calls.size(), 5u);

    Peer& late = Joined("late", "r");
    // Joined returns as soon as the client is in the room. The flush makes sure that the replay,
    // which the service sends before the marker, has been delivered too.
    ASSERT_TRUE(Flush(host, late));
    // The joiner sees the creation properties merged with the later write, not one or the other.
    EXPECT_EQ(late.client.Room()->properties, (Table{{"TimeRoom", 600}, {"Team1Score", 3}}));
    EXPECT_EQ(late.client.FindPlayer(host.client.LocalActor())->properties.GetString("Team"), "Delta");
    ASSERT_EQ(late.events.created.size(), 1u);
    EXPECT_EQ(late.events.created[0].viewId, body);
    EXPECT_EQ(late.events.created[0].templateName, "Player");
    EXPECT_EQ(late.events.created[0].position, (core::Vector3{1, 2, 3}));
    EXPECT_EQ(late.events.created[0].owner, host.client.LocalActor());
    // Buffered calls on the object and on the scene view come in the order they were sent.
    // "NotKept" was sent to Others without buffering before this peer joined, so it is absent.
    EXPECT_EQ(late.events.CallNames(),
              (std::vector<std::string>{"Step0", "Step1", "Step2", "Step3", "Step4", "SceneKept"}));
    for (const RemoteCall& c : late.events.calls) EXPECT_EQ(c.info.sender, host.client.LocalActor());
    EXPECT_FALSE(late.client.IsMine(body));
    EXPECT_TRUE(host.client.IsMine(body));
}

TEST_P(RoomSuite, MasterLeavesAndEveryoneSeesTheSwitch) {
    RoomOptions keep;
    // With cleanup off, the object outlives its creator and somebody has to take control of it.
    keep.cleanupCacheOnLeave = false;
    Peer& a = InNewRoom("a", "r", keep);
    Peer& b = Joined("b", "r");
    Peer& c = Joined("c", "r");
    int32_t left = a.client.Instantiate("Crate", {}, core::Quaternion::identity);
    // Both remaining peers must know the object before its creator leaves, or the ownership checks
    // below would have nothing to look at.
    ASSERT_TRUE(Flush(a, c));
    ASSERT_TRUE(Flush(a, b));
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_FALSE(b.client.IsMine(left));

    a.client.LeaveRoom();
    ASSERT_TRUE(RunUntil([&] { return !b.events.masters.empty() && !c.events.masters.empty(); }));
    int32_t bActor = b.client.LocalActor();
    // One switch each, to b, which joined before c.
    EXPECT_EQ(b.events.masters, std::vector{bActor});
    EXPECT_EQ(c.events.masters, std::vector{bActor});
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_EQ(c.client.MasterActor(), bActor);
    EXPECT_EQ(a.events.leftRoom, 1);
    // Without cleanup the leaver's object stays, and the new master adopts it.
    EXPECT_TRUE(b.client.IsMine(left));
    EXPECT_FALSE(c.client.IsMine(left));
    // SendStream succeeds only for the peer that controls the view, so this shows that the
    // adoption works in practice and not just in IsMine.
    EXPECT_TRUE(b.client.SendStream(left, Array{Value(1)}));
}

TEST_P(RoomSuite, PausedDeliveryQueuesAndResumesInOrder) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    b.client.SetPaused(true);
    for (int i = 0; i < 3; ++i) a.client.Rpc(kSceneView, "Call" + std::to_string(i), RpcTarget::Others);
    a.client.SetRoomProperties(Table{{"k", 1}});
    // Three calls and one property change make four. Property changes are held along with calls,
    // so the paused client's room table stays as it was.
    ASSERT_TRUE(RunUntil([&] { return b.client.QueuedCount() == 4; }));
    EXPECT_TRUE(b.events.calls.empty());
    EXPECT_TRUE(b.events.roomChanges.empty());
    EXPECT_FALSE(b.client.Room()->properties.Contains("k"));

    b.client.SetPaused(false);
    // A single frame is enough to deliver the whole queue.
    Frame();
    EXPECT_EQ(b.events.CallNames(), (std::vector<std::string>{"Call0", "Call1", "Call2"}));
    EXPECT_EQ(b.client.Room()->properties.GetInt("k"), 1);
    EXPECT_EQ(b.client.QueuedCount(), 0u);
}

TEST_P(RoomSuite, PauseOnJoinHoldsTheReplayUntilTheSceneResumes) {
    Peer& host = InNewRoom("host", "r");
    int32_t body = host.client.Instantiate("Player", {}, core::Quaternion::identity);
    host.client.Rpc(body, "Buffered", RpcTarget::OthersBuffered);

    ClientSettings settings;
    settings.appVersion = kTestVersion;
    settings.pauseDeliveryOnJoin = true;
    // Built by hand because the Add helper offers no way to set pauseDeliveryOnJoin. The new peer
    // still goes into m_peers, so that Frame services it and TearDown destroys it.
    m_peers.push_back(std::make_unique<Peer>(m_wire->NewTransport(), settings, "late"));
    Peer& late = *m_peers.back();
    late.client.Connect();
    ASSERT_TRUE(RunUntil([&] { return late.client.IsConnected(); }));
    late.client.JoinRoom("r");
    // The join itself completes while delivery is paused. What waits in the queue is the replay:
    // the object's creation and its buffered call.
    ASSERT_TRUE(RunUntil([&] { return late.client.InRoom() && late.client.QueuedCount() == 2; }));
    EXPECT_TRUE(late.client.IsPaused());
    EXPECT_TRUE(late.events.created.empty());

    late.client.SetPaused(false);
    Frame();
    ASSERT_EQ(late.events.created.size(), 1u);
    EXPECT_EQ(late.events.CallNames(), std::vector<std::string>{"Buffered"});
}

TEST_P(RoomSuite, TheServiceStampsTheSenderAndOwnPropertiesOnly) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    int32_t aActor = a.client.LocalActor(), bActor = b.client.LocalActor();
    // An argument naming another player does not make it the sender.
    a.client.Rpc(kSceneView, "Claim", RpcTarget::Others, Array{Value(PlayerRef{bActor})});
    a.client.RaiseEvent(101, Value(Table{{"sender", bActor}}), EventReceivers::Others);
    ASSERT_TRUE(Flush(a, b));
    ASSERT_EQ(b.events.calls.size(), 1u);
    EXPECT_EQ(b.events.calls[0].info.sender, aActor);
    // The first event is the one raised with code 101; the flush marker was sent after it.
    EXPECT_EQ(b.events.events[0].sender, aActor);

    // The client will not write another player's table...
    EXPECT_FALSE(a.client.SetPlayerProperties(bActor, Table{{"Kills", 99}}));
    // ...and the service refuses a forged write that claims to be from that player.
    auto forged =
        EncodeMessage(Op::SetPlayerProperties, {int32_t{77}, bActor, Table{{"Kills", 99}}, Value()});
    // Encoding the message directly and sending its bytes on the wire goes round the client's own
    // check, so the refusal that comes back can only be the service's.
    ASSERT_TRUE(forged);
    Peer& raw = Joined("raw", "r");
    ASSERT_TRUE(Flush(raw, b));
    m_wire->Step();
    raw.client.Service();
    RawSend(raw, *forged);
    ASSERT_TRUE(RunUntil([&] { return !raw.events.refusals.empty(); }));
    EXPECT_EQ(raw.events.refusals[0].second, RefuseReason::NotOwnPlayer);
    ASSERT_TRUE(Flush(raw, b));
    // Checked on the player whose table was named, after a flush from the sender, so a late
    // arrival cannot hide behind the check.
    EXPECT_FALSE(b.client.LocalPlayer()->properties.Contains("Kills"));
}

// Buffered calls follow the view they were made on, not the player who made them: "OnBody" goes
// with the leaver's object, while "OnScene" is still replayed although its sender has left.
TEST_P(RoomSuite, LeaverObjectsAndTheirCallsGoWhileSceneCallsStay) {
    Peer& stay = InNewRoom("stay", "r");
    Peer& leaver = Joined("leaver", "r");
    int32_t body = leaver.client.Instantiate("Player", {}, core::Quaternion::identity);
    leaver.client.Rpc(body, "OnBody", RpcTarget::AllBuffered);
    leaver.client.Rpc(kSceneView, "OnScene", RpcTarget::AllBuffered);
    ASSERT_TRUE(Flush(leaver, stay));
    ASSERT_EQ(stay.events.created.size(), 1u);

    leaver.client.LeaveRoom();
    ASSERT_TRUE(RunUntil([&] { return !stay.events.left.empty(); }));
    EXPECT_EQ(stay.events.destroyed, std::vector{body});
    EXPECT_EQ(stay.client.FindObject(body), nullptr);

    Peer& late = Joined("late", "r");
    ASSERT_TRUE(Flush(stay, late));
    EXPECT_TRUE(late.events.created.empty());
    EXPECT_EQ(late.events.CallNames(), std::vector<std::string>{"OnScene"});
}

TEST_P(RoomSuite, ObjectsBeyondTheRoomsBoundAreUndoneForTheirCreator) {
    ServiceSettings settings = TestServiceSettings();
    settings.maxBufferedPerRoom = 2;
    // Replaces the wire from SetUp while there are no peers yet. A peer's transport comes from the
    // wire in place when it is added, so a later swap would separate the existing peers from the
    // new service.
    m_wire = MakeWire(GetParam(), settings);
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    int32_t first = a.client.Instantiate("Crate", {}, core::Quaternion::identity);
    int32_t second = a.client.Instantiate("Crate", {}, core::Quaternion::identity);
    int32_t third = a.client.Instantiate("Crate", {}, core::Quaternion::identity);
    // The creator has its object locally straight away and learns of the refusal as a destroy of
    // that object. The other member never hears of the third one.
    ASSERT_TRUE(RunUntil([&] { return !a.events.destroyed.empty(); }));
    EXPECT_EQ(a.events.destroyed, std::vector{third});
    EXPECT_EQ(a.client.FindObject(third), nullptr);
    ASSERT_TRUE(Flush(a, b));
    ASSERT_EQ(b.events.created.size(), 2u);
    EXPECT_EQ(b.events.created[0].viewId, first);
    EXPECT_EQ(b.events.created[1].viewId, second);
    // A destroyed object makes room again.
    ASSERT_TRUE(a.client.Destroy(first));
    int32_t fourth = a.client.Instantiate("Crate", {}, core::Quaternion::identity);
    ASSERT_TRUE(Flush(a, b));
    EXPECT_EQ(b.events.created.back().viewId, fourth);
    // Only the refused third and the deliberately destroyed first are listed, so the fourth was
    // accepted.
    EXPECT_EQ(a.events.destroyed, (std::vector{third, first}));
}

// The first crate carries 600 characters and "Small" next to nothing, which fits in 1200 bytes. A
// second load of 600 would reach 1200 in characters alone, before any overhead, so both "Big" and
// the second crate are over. A call over the bound is just not kept for joiners, while an object
// over it is taken back from its creator.
TEST_P(RoomSuite, RecordsForJoinersStayWithinTheRoomsByteBound) {
    ServiceSettings settings = TestServiceSettings();
    settings.maxBufferedBytesPerRoom = 1200;  // one heavy record and a small one
    m_wire = MakeWire(GetParam(), settings);
    Peer& a = InNewRoom("a", "r");
    const Array heavy{Value(std::string(600, 'x'))};
    int32_t kept = a.client.Instantiate("Crate", {}, core::Quaternion::identity, heavy);
    a.client.Rpc(kept, "Small", RpcTarget::AllBuffered);
    a.client.Rpc(kept, "Big", RpcTarget::AllBuffered, heavy);
    int32_t undone = a.client.Instantiate("Crate", {}, core::Quaternion::identity, heavy);
    ASSERT_TRUE(RunUntil([&] { return !a.events.destroyed.empty(); }));
    EXPECT_EQ(a.events.destroyed, std::vector{undone});

    Peer& late = Joined("late", "r");
    ASSERT_TRUE(Flush(a, late));
    ASSERT_EQ(late.events.created.size(), 1u);
    EXPECT_EQ(late.events.created[0].viewId, kept);
    EXPECT_EQ(late.events.CallNames(), std::vector<std::string>{"Small"});
}

TEST_P(RoomSuite, CallsOnDestroyedViewsAreDropped) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    int32_t crate = a.client.Instantiate("Crate", {}, core::Quaternion::identity);
    a.client.Rpc(crate, "Before", RpcTarget::OthersBuffered);
    ASSERT_TRUE(a.client.Destroy(crate));
    // Destroy takes effect for the caller before a frame is stepped; the other peer sees it only
    // after the flush.
    EXPECT_EQ(a.events.destroyed, std::vector{crate});  // at once, locally
    a.client.Rpc(crate, "After", RpcTarget::Others);
    a.client.Destroy(kSceneView);  // the master may remove a scene view
    a.client.Rpc(kSceneView, "AfterScene", RpcTarget::OthersBuffered);
    ASSERT_TRUE(Flush(a, b));
    // The call sent before the destroy arrives, and both calls sent after their view was destroyed
    // are dropped, buffered or not.
    EXPECT_EQ(b.events.CallNames(), std::vector<std::string>{"Before"});
    EXPECT_EQ(b.events.destroyed, (std::vector<int32_t>{crate, kSceneView}));

    Peer& late = Joined("late", "r");
    ASSERT_TRUE(Flush(a, late));
    // "Before" was buffered, but it went with its object. The crate is also missing from the
    // joiner's destroyed list, because the joiner is never told that it existed.
    EXPECT_TRUE(late.events.calls.empty());
    EXPECT_TRUE(late.events.created.empty());
    EXPECT_EQ(late.events.destroyed, std::vector{kSceneView});  // the scene copy must go too
}

TEST_P(RoomSuite, OwnIncrementsCountWhileTheEchoIsInFlight) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    // Counts up from the table that includes writes still on their way. The first call reads 0 and
    // writes 1, the second reads 1 and writes 2; reading the confirmed table instead would write 1
    // twice.
    auto postKill = [&] {
        int kills = a.client.PlayerPropertiesWithPending(a.client.LocalActor()).GetInt("Kills", 0);
        a.client.SetLocalPlayerProperties(Table{{"Kills", kills + 1}});
    };
    postKill();
    postKill();  // same frame: the first echo has not come back
    // The confirmed table changes only when the service echoes the write, so it has no "Kills" key
    // yet while the pending view already says 2.
    EXPECT_EQ(a.client.LocalPlayer()->properties.GetInt("Kills"), std::nullopt);
    EXPECT_EQ(a.client.PlayerPropertiesWithPending(a.client.LocalActor()).GetInt("Kills"), 2);
    ASSERT_TRUE(Flush(a, b));
    // The flush covers what b received; a's own echoes need a wait of their own.
    ASSERT_TRUE(RunUntil([&] { return a.events.playerChanges.size() == 2; }));
    EXPECT_EQ(a.client.LocalPlayer()->properties.GetInt("Kills"), 2);
    EXPECT_EQ(b.client.FindPlayer(a.client.LocalActor())->properties.GetInt("Kills"), 2);
    EXPECT_EQ(b.events.playerChanges.size(), 2u);

    // An empty write is legal and echoed.
    a.client.SetRoomProperties(Table{});
    ASSERT_TRUE(RunUntil([&] { return a.events.roomChanges.size() == 1; }));
    EXPECT_TRUE(a.events.roomChanges[0].Empty());
}

TEST_P(RoomSuite, CompareAndSetAppliesOnlyWhenTheExpectedValuesHold) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    a.client.SetRoomProperties(Table{{"Team1Score", 5}});
    ASSERT_TRUE(Flush(a, b));

    Table stale{{"Team1Score", 4}};
    Table current{{"Team1Score", 5}};
    // An expected null value means that the key must not be there yet.
    Table absent{{"Team2Score", Value()}};
    b.client.SetRoomProperties(Table{{"Team1Score", 6}}, &stale);
    b.client.SetRoomProperties(Table{{"Team2Score", 1}}, &absent);
    // Still matches, because the stale write before it was refused: the score is 5, the write
    // expecting 4 fails, and the write expecting 5 turns it into 7.
    b.client.SetRoomProperties(Table{{"Team1Score", 7}}, &current);
    // Three changes reach b: the score of 5 set by a, and its own two accepted writes.
    ASSERT_TRUE(RunUntil([&] { return b.events.refusals.size() == 1 && b.events.roomChanges.size() >= 3; }));
    // The first half of the pair is 0 because the refused write was to the room's table and not to
    // a player's.
    EXPECT_EQ(b.events.refusals[0],
              (std::pair<int32_t, RefuseReason>{0, RefuseReason::ExpectedValueMismatch}));
    EXPECT_EQ(b.client.Room()->properties, (Table{{"Team1Score", 7}, {"Team2Score", 1}}));
    EXPECT_EQ(b.client.RoomPropertiesWithPending(), b.client.Room()->properties);  // nothing left pending
}

TEST_P(RoomSuite, CreationKeysCannotChangeButOtherKeysCanByAnyMember) {
    RoomOptions options;
    options.customProperties = Table{{"GameMode", "TDM"}, {"MaxPing", 200}};
    options.fixedProperties = {"GameMode", "MaxPing"};
    Peer& host = InNewRoom("host", "r", options);
    Peer& member = Joined("member", "r");

    member.client.SetRoomProperties(Table{{"GameMode", "FFA"}, {"Team2Score", 1}});
    // The creator is bound by the fixed keys as well, and writing null over one is refused like
    // any other change.
    host.client.SetRoomProperties(Table{{"MaxPing", Value()}});
    member.client.SetRoomProperties(Table{{"Team1Score", 2}});
    ASSERT_TRUE(
        RunUntil([&] { return member.events.refusals.size() == 1 && host.events.refusals.size() == 1; }));
    EXPECT_EQ(member.events.refusals[0].second, RefuseReason::FixedKey);
    // The member's last write touches no fixed key and is accepted, although the member did not
    // create the room.
    ASSERT_TRUE(Flush(member, host));
    // The refused write is refused whole: its other key did not land either.
    EXPECT_EQ(host.client.Room()->properties,
              (Table{{"GameMode", "TDM"}, {"MaxPing", 200}, {"Team1Score", 2}}));
}

TEST_P(RoomSuite, PropertiesStopGrowingBeforeTheJoinStateOutgrowsAMessage) {
    Peer& host = InNewRoom("host", "big");
    const std::string blob(4000, 'x');
    // Ten writes of 30 keys each: every write fits a message, all of them together do not.
    for (int w = 0; w < 10; ++w) {
        Table changes;
        // Multiplying the write number by 100 keeps the keys of different writes apart: k0 to k29,
        // then k100 to k129. Each write therefore adds about 120,000 bytes instead of overwriting
        // earlier ones.
        for (int k = 0; k < 30; ++k) changes.Set(std::string("k").append(std::to_string(w * 100 + k)), blob);
        host.client.SetRoomProperties(changes);
    }
    // A peer may flush to itself: the marker names its own actor, so it goes to the service and
    // back, behind the answers to the writes before it.
    ASSERT_TRUE(Flush(host, host));
    const size_t refused = host.events.refusals.size();
    ASSERT_GE(refused, 1u);
    EXPECT_EQ(host.events.refusals.back().second, RefuseReason::TooLarge);
    Peer& late = Joined("late", "big");  // the room stays joinable
    EXPECT_EQ(late.client.Room()->properties, host.client.Room()->properties);

    // Filled to its last bytes, the room refuses a joiner whose own entry would not fit, rather
    // than seating it without ever telling it so.
    int key = 0;
    // Fills the room coarsely and then finely. Once a value of 4000 characters is refused there
    // may still be room for many small ones; once one of 100 is refused, hardly any space is left.
    for (size_t chunk : {size_t{4000}, size_t{100}}) {
        const size_t before = host.events.refusals.size();
        for (int k = 0; k < 50 && host.events.refusals.size() == before; ++k) {
            host.client.SetRoomProperties(Table{{"fill" + std::to_string(key++), std::string(chunk, 'y')}});
            // Flushing after each write brings its refusal back before the loop condition is
            // tested, so the loop stops at the first one and the count below is exactly one
            // higher.
            ASSERT_TRUE(Flush(host, host));
        }
        ASSERT_EQ(host.events.refusals.size(), before + 1);
    }
    // Sixty characters of nickname and 63 of user id make 123, more than the 100-character value
    // that was just refused.
    Peer& wide = Connected(std::string(60, 'w'));  // its user id "id-…" stays within 64
    wide.client.JoinRoom("big");
    ASSERT_TRUE(RunUntil([&] { return !wide.events.joinFailures.empty(); }));
    EXPECT_EQ(wide.events.joinFailures[0], OperationError::RoomFull);
    EXPECT_FALSE(wide.client.InRoom());
    ASSERT_TRUE(Flush(late, host));
    // The members are the host and "late"; the refused joiner never took a seat, not even briefly
    // enough to be left in the list.
    EXPECT_EQ(host.client.Players().size(), 2u);
}

TEST_P(RoomSuite, StreamsGoFromTheControllerToTheOthers) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    int32_t body = a.client.Instantiate("Player", {}, core::Quaternion::identity);
    ASSERT_TRUE(Flush(a, b));
    // Refused on the sending side: the client knows that it does not control this object and
    // returns false.
    EXPECT_FALSE(b.client.SendStream(body, Array{Value(9)}));  // not b's to drive
    ASSERT_TRUE(a.client.SendStream(body, Array{Value(core::Vector3{1, 0, 0}), Value(int32_t{3})}));
    ASSERT_TRUE(RunUntil([&] { return !b.events.streams.empty(); }));
    EXPECT_EQ(b.events.streams[0].viewId, body);
    EXPECT_EQ(b.events.streams[0].info.sender, a.client.LocalActor());
    EXPECT_EQ(b.events.streams[0].data[1].AsInt(), 3);
    // A stream is not returned to the peer that sent it.
    EXPECT_TRUE(a.events.streams.empty());
}

TEST_P(RoomSuite, EventsReachTheirTargetsAndCallsTheirPlayer) {
    Peer& a = InNewRoom("a", "r");
    Peer& b = Joined("b", "r");
    Peer& c = Joined("c", "r");
    // The explicit actor list narrows Others down to c alone.
    a.client.RaiseEvent(101, Value(), EventReceivers::Others, {c.client.LocalActor()});
    a.client.RpcTo(kSceneView, "Private", b.client.LocalActor());
    b.client.Rpc(kSceneView, "ToMaster", RpcTarget::MasterClient);
    // A flush vouches for one sender and one receiver, so each pair needs its own: a's messages to
    // c and to b, and b's call to a.
    ASSERT_TRUE(Flush(a, c));
    ASSERT_TRUE(Flush(a, b));
    ASSERT_TRUE(Flush(b, a));
    EXPECT_EQ(c.events.events.front().code, 101);
    // b also holds a flush marker, so its event list is not empty and has to be searched by code.
    EXPECT_TRUE(std::none_of(b.events.events.begin(), b.events.events.end(),
                             [](const CustomEvent& e) { return e.code == 101; }));
    EXPECT_EQ(b.events.CallNames(), std::vector<std::string>{"Private"});
    EXPECT_TRUE(c.events.calls.empty());
    EXPECT_EQ(a.events.CallNames(), std::vector<std::string>{"ToMaster"});
}

TEST_P(RoomSuite, FriendsStatusNamesTheRoom) {
    InNewRoom("a", "r");
    Peer& asker = Connected("asker");
    // Peer derives the user id by putting "id-" before the name, so "id-a" is the first peer and
    // "id-nobody" belongs to no one. The answers are expected in the order asked.
    asker.client.FindFriends({"id-a", "id-nobody"});
    ASSERT_TRUE(RunUntil([&] { return asker.events.friendResults == 1; }));
    ASSERT_EQ(asker.events.friends.size(), 2u);
    EXPECT_TRUE(asker.events.friends[0].isOnline);
    EXPECT_EQ(asker.events.friends[0].room, "r");
    EXPECT_FALSE(asker.events.friends[1].isOnline);
}

TEST_P(RoomSuite, AClientThatKeepsSendingGarbageIsClosed) {
    Peer& bad = InNewRoom("bad", "r");
    Peer& good = Joined("good", "r");
    std::vector<uint8_t> garbage = {0xee, 0x01, 0x02};
    // The suite's settings allow 8 bad messages. Three stay below that and the flush still gets
    // through; ten more make 13, which is past it.
    for (int i = 0; i < 3; ++i) RawSend(bad, garbage);
    ASSERT_TRUE(Flush(bad, good));  // a few bad messages are tolerated
    for (int i = 0; i < 10; ++i) RawSend(bad, garbage);
    ASSERT_TRUE(RunUntil([&] { return !bad.events.disconnects.empty(); }));
    EXPECT_EQ(bad.events.disconnects[0], DisconnectCause::ProtocolViolation);
    // The closed peer had created the room and was its master, so the room lives on and mastership
    // passes to the remaining member.
    ASSERT_TRUE(RunUntil([&] { return good.client.IsMasterClient(); }));
}

// The wire's name becomes the suffix of the test's name, so a failure shows which wire it happened
// on. Test names allow only letters, digits and underscores there, which a new wire's name has to
// respect.
INSTANTIATE_TEST_SUITE_P(Wires, RoomSuite, ::testing::ValuesIn(AvailableWires()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace net::test
