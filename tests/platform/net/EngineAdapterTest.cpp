// The engine adapter with several worlds on one in-process hub: networked objects, remote calls
// by name, state streams and callbacks to behaviours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/NetComponents.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/NetworkSystem.h"
#include "platform/net/engine/NetworkTransformView.h"
#include "platform/net/engine/NetworkView.h"
#include "tests/support/NetWorlds.h"

namespace {

// Passed to Say, so that an enum parameter is covered next to the plain value types.
enum class Colour { Red = 0, Green = 1, Blue = 2 };

// A networked thing that records the calls it gets.
struct Crate : eng::Behaviour, net::RpcReceiver {
    std::vector<int> notes;
    std::vector<int32_t> noteSenders;
    int starts = 0;
    // Set in Awake, so it shows whether the view already knew its owner by then, before any later
    // frame could have filled it in.
    bool mineAtAwake = false;
    std::string said;
    core::Vector3 where;
    std::vector<int32_t> ids;
    Colour colour = Colour::Red;
    uint8_t level = 0;
    std::vector<std::pair<int32_t, int32_t>> claims;  // (actor named in the call, sender)
    int acceptedClaims = 0;

    // The strings are the names that callers send. A trailing NetworkMessageInfo parameter is
    // filled in on the receiving side and is not an argument, so Note takes one value on the wire
    // and Mark takes none. Methods added without a rule accept any sender.
    void RegisterRpcs(net::RpcTable& rpcs) override {
        rpcs.Add("Note", &Crate::Note);
        rpcs.Add("Say", &Crate::Say);
        rpcs.Add("Claim", &Crate::Claim);
        rpcs.Add("Grant", &Crate::Grant, net::RpcRule::MasterOnly);
        rpcs.Add("Mark", &Crate::Mark, net::RpcRule::OwnerOnly);
        rpcs.Add("Steer", &Crate::Steer, net::RpcRule::ControllerOnly);
    }
    void Awake() override {
        auto* view = GetComponent<net::NetworkView>();
        mineAtAwake = view && view->IsMine();
    }
    void Start() override { ++starts; }
    void Note(int n, const net::NetworkMessageInfo& info) {
        notes.push_back(n);
        // Kept in step with notes: entry i here is the sender of entry i there.
        noteSenders.push_back(info.sender);
    }
    void Say(const std::string& text, core::Vector3 at, std::vector<int32_t> list, Colour c, uint8_t lv) {
        said = text;
        where = at;
        ids = std::move(list);
        colour = c;
        level = lv;
    }
    // Only the master may hand out claims; the claimant named in the arguments is not the sender.
    void Claim(net::PlayerRef who, const net::NetworkMessageInfo& info) {
        claims.emplace_back(who.actor, info.sender);
        // The decision rests on the stamp in info. Trusting who.actor instead would let a caller
        // pass for the master simply by naming it.
        if (info.senderIsMaster) ++acceptedClaims;
    }
    // Handlers behind a declared rule record who got through.
    std::vector<int32_t> grants, marks, steers;
    // The int is ignored, but it still belongs to the signature: a Grant call has to bring exactly
    // one argument.
    void Grant(int, const net::NetworkMessageInfo& info) { grants.push_back(info.sender); }
    void Mark(const net::NetworkMessageInfo& info) { marks.push_back(info.sender); }
    void Steer(const net::NetworkMessageInfo& info) { steers.push_back(info.sender); }
};

// Logs each callback in order of arrival, storing actor numbers so that tests can compare whole
// vectors. An unexpected extra callback then fails a test just as a missing one does.
struct Watcher : eng::Behaviour, net::NetworkCallbacks {
    std::vector<int32_t> masters, entered, left;
    int joined = 0;
    std::vector<uint8_t> events;
    void OnJoinedRoom() override { ++joined; }
    void OnPlayerEnteredRoom(const net::Player& p) override { entered.push_back(p.actor); }
    void OnPlayerLeftRoom(const net::Player& p) override { left.push_back(p.actor); }
    void OnMasterClientSwitched(const net::Player& p) override { masters.push_back(p.actor); }
    void OnEvent(const net::CustomEvent& e) override { events.push_back(e.code); }
};

// Moves along +X at 1 unit per second on its owner's peer.
struct Slider : eng::Behaviour {
    // Copies on other peers must stay still here. Their position comes from the transform view's
    // stream, and moving them locally too would mix two motions.
    void Update() override {
        auto* view = GetComponent<net::NetworkView>();
        if (view && view->IsMine()) {
            core::Vector3 p = transform().localPosition();
            // With frames of 1/64 second this adds about 0.0156 units a frame.
            p.x += static_cast<float>(gameObject().world().Time().deltaTime);
            transform().SetLocalPosition(p);
        }
    }
};

// Streams a level; a spoiled gauge writes text where its readers expect a number.
struct Gauge : eng::Behaviour, net::StreamObserver {
    int level = 0;
    // Set by a test on the owner, which then sends records that its readers cannot take.
    bool spoiled = false;
    int reads = 0;
    void OnSerializeView(net::StreamWriter& out) override {
        if (spoiled) {
            out.Write(net::Value("high"));
        } else {
            out.Write(net::Value(level));
        }
    }
    void OnSerializeView(net::StreamReader& in, const net::NetworkMessageInfo&) override {
        // ReadInt gives nothing when the next value is not an int, so a spoiled record leaves the
        // last good level in place.
        if (auto v = in.ReadInt()) {
            level = *v;
            ++reads;
        }
    }
};

// The names given here must equal the "type" strings in the JSON templates and scenes below.
// Watcher is left out because tests add it from code and no content refers to it.
std::shared_ptr<const eng::ComponentRegistry> Registry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    net::RegisterNetComponents(*reg);
    reg->Component<Crate>("Crate");
    reg->Component<Slider>("Slider");
    reg->Component<Gauge>("Gauge");
    return reg;
}

class EngineAdapter : public ::testing::Test {
protected:
    // Every world gets the same registry, so a template builds the same components on each peer.
    // The templates are written before the first peer is added.
    EngineAdapter() : worlds(kxtest::NetWorldsOptions{.registry = Registry()}) {
        worlds.WriteContent(
            "templates/Crate.json",
            R"({"name": "Crate", "components": [{"type": "NetworkView"}, {"type": "Crate"}]})");
        // "observed" lists the components that go into the view's stream.
        worlds.WriteContent("templates/Runner.json", R"({"name": "Runner", "components": [
            {"type": "NetworkView", "observed": ["NetworkTransformView"]},
            {"type": "NetworkTransformView"}, {"type": "Slider"}]})");
        worlds.WriteContent("templates/Plain.json", R"({"name": "Plain"})");
        // The order of "observed" matters: the Gauge is written and read before the transform,
        // which the test for unreadable records depends on.
        worlds.WriteContent("templates/Meter.json", R"({"name": "Meter", "components": [
            {"type": "NetworkView", "observed": ["Gauge", "NetworkTransformView"]},
            {"type": "NetworkTransformView"}, {"type": "Gauge"}]})");
    }

    // Returns the peer's index, the handle that In, World, Net and Client take. It is not the
    // actor number, which comes from the room.
    int Peer() { return worlds.AddPeer(); }

    Watcher& Watch(int i) {
        // The return type has to be spelled out. A deduced one would drop the reference and return
        // a copy, and the tests would watch an object that gets no callbacks.
        return worlds.In(i, [&]() -> Watcher& {
            return worlds.World(i).CreateGameObject("watcher").AddComponent<Watcher>();
        });
    }

    // A scene object with a view id fixed as a scene file would give it.
    Crate& SceneCrate(int i, int viewId) {
        return worlds.In(i, [&]() -> Crate& {
            eng::World& w = worlds.World(i);
            // Open until the lambda returns, so creation, the viewID and the Crate all fall inside
            // it, as for an object whose id was there from the start.
            eng::World::ConstructionScope scope(w);
            eng::GameObject& go = w.CreateGameObject("board");
            go.AddComponent<net::NetworkView>().viewID = viewId;
            return go.AddComponent<Crate>();
        });
    }

    // Null both while the view has not arrived and when it has no Crate, so it serves directly as
    // a RunUntil condition. Callers must wait for it before using the result.
    Crate* CrateOf(int i, int32_t viewId) {
        net::NetworkView* view = worlds.Net(i).FindView(viewId);
        return view ? view->GetComponent<Crate>() : nullptr;
    }

    kxtest::NetWorlds worlds;
};

TEST_F(EngineAdapter, LateJoinerGetsTheObjectsAndTheBufferedCallsInOrder) {
    int host = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    Crate& hostBoard = SceneCrate(host, 7);
    // The object is returned at once, without waiting for the service; the other peers get theirs
    // later.
    eng::GameObject* made = worlds.In(host, [] {
        return net::Network::Instantiate("Crate", {1, 2, 3}, core::Quaternion::identity,
                                         net::Array{net::Value(42)});
    });
    ASSERT_NE(made, nullptr);
    auto* hostView = made->GetComponent<net::NetworkView>();
    int32_t viewId = hostView->ViewId();
    // Each actor numbers its views within its own block, so peers can pick ids without asking each
    // other. This is the first view the host made, hence the + 1.
    EXPECT_EQ(viewId, worlds.Client(host).LocalActor() * net::kViewIdsPerActor + 1);
    EXPECT_TRUE(made->GetComponent<Crate>()->mineAtAwake);

    worlds.In(host, [&] {
        for (int n = 1; n <= 3; ++n) hostView->Rpc("Note", net::RpcTarget::AllBuffered, n);
        hostView->Rpc("Note", net::RpcTarget::Others, 99);  // not kept for joiners
        // Nobody else is in the room yet, so this call can reach the guest only through the
        // buffer.
        hostBoard.GetComponent<net::NetworkView>()->Rpc("Note", net::RpcTarget::OthersBuffered, 5);
    });
    // The sender's own copy ran at once, the Others call only elsewhere.
    EXPECT_EQ(made->GetComponent<Crate>()->notes, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(hostBoard.notes.empty());

    // Lets the calls get to the service before the guest joins, so that what the guest sees is the
    // replay.
    worlds.Step(10);
    int guest = Peer();
    // Made before joining, so that view 7 exists when the buffered call for it is replayed.
    Crate& guestBoard = SceneCrate(guest, 7);
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    // Waits for Start as well as for the object, because starts is checked below.
    ASSERT_TRUE(
        worlds.RunUntil([&] { return CrateOf(guest, viewId) && CrateOf(guest, viewId)->starts > 0; }));

    Crate* copy = CrateOf(guest, viewId);
    // Exact equality covers both the order and the absence of 99.
    EXPECT_EQ(copy->notes, (std::vector<int>{1, 2, 3}));
    // The replay still names the host as the sender of all three calls.
    EXPECT_EQ(copy->noteSenders, std::vector<int32_t>(3, worlds.Client(host).LocalActor()));
    EXPECT_FALSE(copy->mineAtAwake);
    EXPECT_EQ(copy->starts, 1);
    const net::NetworkView& guestView = *copy->GetComponent<net::NetworkView>();
    EXPECT_EQ(guestView.OwnerActor(), worlds.Client(host).LocalActor());
    EXPECT_EQ(guestView.InstantiationData(), net::Array{net::Value(42)});
    EXPECT_EQ(copy->transform().position(), (core::Vector3{1, 2, 3}));
    EXPECT_EQ(guestBoard.notes, std::vector<int>{5});
}

TEST_F(EngineAdapter, ObjectsGoWithNetworkDestroyAndWithTheirLeavingOwner) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    eng::GameObject* mine =
        worlds.In(host, [] { return net::Network::Instantiate("Crate", {}, core::Quaternion::identity); });
    eng::GameObject* theirs =
        worlds.In(guest, [] { return net::Network::Instantiate("Crate", {}, core::Quaternion::identity); });
    // Checked before the ids are read, since either pointer could be null.
    ASSERT_TRUE(mine && theirs);
    int32_t mineId = mine->GetComponent<net::NetworkView>()->ViewId();
    int32_t theirsId = theirs->GetComponent<net::NetworkView>()->ViewId();
    ASSERT_TRUE(worlds.RunUntil([&] { return CrateOf(guest, mineId) && CrateOf(host, theirsId); }));

    // The guest cannot destroy the host's object; the host can.
    eng::GameObject& copyOnGuest = CrateOf(guest, mineId)->gameObject();
    // Destroy reports the refusal through its result, and the guest's copy stays.
    EXPECT_FALSE(worlds.In(guest, [&] { return net::Network::Destroy(copyOnGuest); }));
    EXPECT_TRUE(worlds.In(host, [&] { return net::Network::Destroy(*mine); }));
    // No step in between: the owner's side forgets the view at once, while the guest learns of it
    // over the network.
    EXPECT_EQ(worlds.Net(host).FindView(mineId), nullptr);
    ASSERT_TRUE(worlds.RunUntil([&] { return !worlds.Net(guest).FindView(mineId); }));

    // A call that was in flight to the destroyed view is dropped and counted.
    uint64_t before = worlds.Net(host).Stats().callsToUnknownView;
    // Goes through the client because the guest has no view left to call from. With All, the call
    // is tried on the guest itself and also sent to the service.
    worlds.In(guest, [&] { worlds.Client(guest).Rpc(mineId, "Note", net::RpcTarget::All, {net::Value(1)}); });
    // A fixed number of steps, because the check is that nothing arrives and there is no event to
    // wait for.
    worlds.Step(20);
    EXPECT_EQ(worlds.Net(host).Stats().callsToUnknownView, before);  // the service dropped it already
    EXPECT_EQ(worlds.Net(guest).Stats().callsToUnknownView, 1u);     // the local copy found nothing

    worlds.In(guest, [] { net::Network::LeaveRoom(); });
    // An object made with Instantiate goes when its owner leaves, unlike the room object in the
    // next test.
    ASSERT_TRUE(worlds.RunUntil([&] { return !worlds.Net(host).FindView(theirsId); }));
    worlds.Step();
    EXPECT_TRUE(worlds.World(guest).FindObjectsOfType<Crate>().empty());  // left the room: its copies go too
}

TEST_F(EngineAdapter, MasterSwitchIsSeenEverywhereAndRoomObjectsFollowTheMaster) {
    int a = Peer(), b = Peer(), c = Peer();
    // Join order matters: a creates the room and is its master, and b, the next to join, is the
    // one expected to take over.
    ASSERT_TRUE(worlds.CreateRoom(a, "r"));
    ASSERT_TRUE(worlds.JoinRoom(b, "r"));
    ASSERT_TRUE(worlds.JoinRoom(c, "r"));
    // Added after the joins, so the lists hold only what happens from here on.
    Watcher& wb = Watch(b);
    Watcher& wc = Watch(c);
    eng::GameObject* roomObject = worlds.In(
        a, [] { return net::Network::InstantiateRoomObject("Crate", {}, core::Quaternion::identity); });
    ASSERT_NE(roomObject, nullptr);
    int32_t id = roomObject->GetComponent<net::NetworkView>()->ViewId();
    EXPECT_EQ(
        worlds.In(
            b, [] { return net::Network::InstantiateRoomObject("Crate", {}, core::Quaternion::identity); }),
        nullptr);  // only the master makes room objects
    ASSERT_TRUE(worlds.RunUntil([&] { return CrateOf(b, id) && CrateOf(c, id); }));
    // Recorded before the switch, so that IsMine turning true on b later is a real change.
    EXPECT_FALSE(CrateOf(b, id)->GetComponent<net::NetworkView>()->IsMine());

    int32_t bActor = worlds.Client(b).LocalActor();
    worlds.In(a, [] { net::Network::Disconnect(); });
    ASSERT_TRUE(worlds.RunUntil([&] { return !wb.masters.empty() && !wc.masters.empty(); }));
    // A single entry: the switch is reported once, and b is also told about its own promotion.
    EXPECT_EQ(wb.masters, std::vector<int32_t>{bActor});
    EXPECT_EQ(wc.masters, std::vector<int32_t>{bActor});
    // The room's creator has actor number 1.
    EXPECT_EQ(wc.left, std::vector<int32_t>{1});
    // The room object stays and the new master drives it.
    ASSERT_NE(CrateOf(c, id), nullptr);
    // Whether a room object is mine follows the current master, not the peer that made it. Just
    // one of the two remaining peers may drive it.
    EXPECT_TRUE(CrateOf(b, id)->GetComponent<net::NetworkView>()->IsMine());
    EXPECT_FALSE(CrateOf(c, id)->GetComponent<net::NetworkView>()->IsMine());
}

TEST_F(EngineAdapter, SenderComesFromTheServiceNotFromTheArguments) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    Crate& onHost = SceneCrate(host, 3);
    Crate& onGuest = SceneCrate(guest, 3);
    int32_t hostActor = worlds.Client(host).LocalActor(), guestActor = worlds.Client(guest).LocalActor();

    // The guest names the master as the claimant; receivers still see the guest as the sender.
    worlds.In(guest, [&] {
        // All includes the sender, whose own copy runs straight away. That makes this call
        // claims[0] on the guest and the host's call claims[1].
        onGuest.GetComponent<net::NetworkView>()->Rpc("Claim", net::RpcTarget::All,
                                                      net::PlayerRef{hostActor});
    });
    worlds.In(host, [&] {
        onHost.GetComponent<net::NetworkView>()->Rpc("Claim", net::RpcTarget::Others,
                                                     net::PlayerRef{guestActor});
    });
    // The counts differ because the host sends to Others and does not get its own claim: one entry
    // on the host, two on the guest.
    ASSERT_TRUE(worlds.RunUntil([&] { return onHost.claims.size() == 1 && onGuest.claims.size() == 2; }));
    // Each pair is the actor named, then the sender: the guest named the host, and the receiver
    // still records the guest.
    EXPECT_EQ(onHost.claims[0], std::make_pair(hostActor, guestActor));
    EXPECT_EQ(onHost.acceptedClaims, 0);
    EXPECT_EQ(onGuest.claims[1], std::make_pair(guestActor, hostActor));
    EXPECT_EQ(onGuest.acceptedClaims, 1);  // only the master's own claim counts
}

TEST_F(EngineAdapter, DeclaredRulesDropCallsFromSendersWithoutTheRole) {
    int host = Peer(), guest = Peer(), third = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    ASSERT_TRUE(worlds.JoinRoom(third, "r"));
    for (int i : {host, guest, third}) SceneCrate(i, 4);
    // Gives back the view id rather than the object, since the cases address the same object on
    // several peers.
    auto make = [&](int i) {
        eng::GameObject* go =
            worlds.In(i, [] { return net::Network::Instantiate("Crate", {}, core::Quaternion::identity); });
        return go ? go->GetComponent<net::NetworkView>()->ViewId() : 0;
    };
    int32_t hostCrate = make(host), guestCrate = make(guest);
    // Only the third peer has to have both objects: it sends nothing, so every case is judged
    // there on a call that came over the network.
    ASSERT_TRUE(worlds.RunUntil([&] { return CrateOf(third, hostCrate) && CrateOf(third, guestCrate); }));

    struct Case {
        int sender;
        int32_t view;
        const char* method;
        bool accepted;
    };
    const Case cases[] = {
        {guest, 4, "Grant", false},  // forged master-only call
        {host, 4, "Grant", true},
        {guest, hostCrate, "Mark", false},  // owner-only on someone else's object
        {host, hostCrate, "Mark", true},
        {host, 4, "Mark", false},            // scene views have no owner
        {host, guestCrate, "Steer", false},  // the owner is present: the master does not drive it
        {guest, guestCrate, "Steer", true},
        {host, 4, "Steer", true},  // the master drives scene views
        {guest, 4, "Steer", false},
        {guest, hostCrate, "Note", true},  // no rule: anyone
    };
    for (const Case& c : cases) {
        // A copy, not a reference, so the counters can be compared after the call.
        net::NetworkStats before = worlds.Net(third).Stats();
        // The arguments must fit the method. A wrong count would be put down as bad arguments and
        // the rule would not be what is tested.
        net::Array args = std::string(c.method) == "Grant" || std::string(c.method) == "Note"
                              ? net::Array{net::Value(1)}
                              : net::Array{};
        // Sent through the client, so it leaves the sender without being run or judged there
        // first.
        worlds.In(c.sender,
                  [&] { worlds.Client(c.sender).Rpc(c.view, c.method, net::RpcTarget::Others, args); });
        auto counter =
            c.accepted ? &net::NetworkStats::callsDelivered : &net::NetworkStats::callsRefusedByRule;
        // Each case is waited for before the next is sent, so one case's count cannot be taken for
        // another's.
        ASSERT_TRUE(worlds.RunUntil([&] {
            return worlds.Net(third).Stats().*counter == before.*counter + 1;
        })) << c.method
            << " from peer " << c.sender << " on view " << c.view;
        // Checked for accepted calls too: a delivered call must not also count as refused.
        EXPECT_EQ(worlds.Net(third).Stats().callsRefusedByRule,
                  before.callsRefusedByRule + (c.accepted ? 0 : 1));
    }
    // One entry although Grant was sent twice: the guest's call did not reach the handler.
    EXPECT_EQ(CrateOf(third, 4)->grants, std::vector<int32_t>{worlds.Client(host).LocalActor()});
    EXPECT_EQ(CrateOf(third, hostCrate)->marks, std::vector<int32_t>{worlds.Client(host).LocalActor()});
    EXPECT_EQ(CrateOf(third, guestCrate)->steers, std::vector<int32_t>{worlds.Client(guest).LocalActor()});

    // The sender's own copy is judged by the same rule, so every peer agrees.
    size_t grantsBefore = CrateOf(guest, 4)->grants.size();
    uint64_t refusedBefore = worlds.Net(guest).Stats().callsRefusedByRule;
    // With All, the sender's own copy is judged inside the call, so the counters can be read
    // without stepping.
    worlds.In(guest, [&] { worlds.Net(guest).FindView(4)->Rpc("Grant", net::RpcTarget::All, 2); });
    EXPECT_EQ(CrateOf(guest, 4)->grants.size(), grantsBefore);
    EXPECT_EQ(worlds.Net(guest).Stats().callsRefusedByRule, refusedBefore + 1);
}

TEST_F(EngineAdapter, BufferedCallsAreJudgedByTheRolesTheSenderHadWhenSent) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    SceneCrate(host, 6);
    SceneCrate(guest, 6);
    int32_t hostActor = worlds.Client(host).LocalActor(), guestActor = worlds.Client(guest).LocalActor();
    // The master's call, and one the guest sent while it was not the master.
    worlds.In(host, [&] { worlds.Net(host).FindView(6)->Rpc("Grant", net::RpcTarget::AllBuffered, 1); });
    // Sent through the client so that it gets into the buffer. The guest's own view would judge a
    // call with target All first, as the rules test shows.
    worlds.In(guest,
              [&] { worlds.Client(guest).Rpc(6, "Grant", net::RpcTarget::OthersBuffered, {net::Value(2)}); });
    worlds.In(host, [&] {
        // Sent after the host's Grant and not bound by a rule, so its arrival at the guest shows
        // that the host's calls have passed the service. Only then may the host leave.
        worlds.Net(host).FindView(6)->Rpc("Claim", net::RpcTarget::OthersBuffered, net::PlayerRef{hostActor});
    });
    ASSERT_TRUE(worlds.RunUntil(
        [&] { return !worlds.Net(guest).FindView(6)->GetComponent<Crate>()->claims.empty(); }));

    // The master leaves; the guest is master now when a joiner gets the replay.
    worlds.In(host, [] { net::Network::Disconnect(); });
    // The replay must happen after the switch. While the host was still master, judging by the
    // current master and by the stamp would give the same answer.
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Client(guest).MasterActor() == guestActor; }));
    int joiner = Peer();
    // Has to exist before the join, or the replayed calls would find no view 6.
    Crate& late = SceneCrate(joiner, 6);
    ASSERT_TRUE(worlds.JoinRoom(joiner, "r"));
    // The claim comes behind the grants in the replay, so once it is here the grants have been
    // dealt with as well.
    ASSERT_TRUE(worlds.RunUntil([&] { return !late.claims.empty(); }));
    // The host has left the room, yet its call still passes a master-only rule. Judged by present
    // roles, the result would be the other way round.
    EXPECT_EQ(late.grants, std::vector<int32_t>{hostActor});  // the master's call passes, the guest's not
    // Just the guest's Grant, refused although the guest is the master by now.
    EXPECT_EQ(worlds.Net(joiner).Stats().callsRefusedByRule, 1u);
    EXPECT_EQ(late.acceptedClaims, 1);  // senderIsMaster is the stamp, not the master of now
}

TEST_F(EngineAdapter, CallsThatDoNotFitAreDroppedAndCounted) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    Crate& onHost = SceneCrate(host, 9);
    SceneCrate(guest, 9);
    SceneCrate(guest, 10);  // a scene view the host's scene lacks

    // The last field points to the counter that has to rise, so one loop can check different kinds
    // of failure.
    struct Case {
        int32_t view;
        const char* method;
        net::Array args;
        uint64_t net::NetworkStats::*counter;
    };
    // Note takes one int, so none, two, a string and a float are all refused; 1.0f is not
    // converted even though it is a whole number.
    const Case cases[] = {
        {9, "Nope", {}, &net::NetworkStats::callsToUnknownMethod},
        {9, "Note", {}, &net::NetworkStats::callsWithBadArguments},
        {9, "Note", {net::Value(1), net::Value(2)}, &net::NetworkStats::callsWithBadArguments},
        {9, "Note", {net::Value("one")}, &net::NetworkStats::callsWithBadArguments},
        {9, "Note", {net::Value(1.0f)}, &net::NetworkStats::callsWithBadArguments},
        {9,
         "Say",
         {net::Value("hi"), net::Value(core::Vector3{}), net::Value(1), net::Value(0),
          net::Value(uint8_t{1})},
         &net::NetworkStats::callsWithBadArguments},  // a plain int is not an int array
        {10, "Note", {net::Value(1)}, &net::NetworkStats::callsToUnknownView},
    };
    for (const Case& c : cases) {
        net::NetworkStats before = worlds.Net(host).Stats();
        // Goes out through the client, so the guest does not stop a call that only the host should
        // reject.
        worlds.In(guest, [&] { worlds.Client(guest).Rpc(c.view, c.method, net::RpcTarget::Others, c.args); });
        ASSERT_TRUE(worlds.RunUntil([&] {
            return worlds.Net(host).Stats().*c.counter == before.*c.counter + 1;
        })) << c.method
            << " with " << c.args.size() << " arguments";
    }
    EXPECT_TRUE(onHost.notes.empty());
    // Still zero after all the cases, so none of them was counted as delivered as well as dropped.
    EXPECT_EQ(worlds.Net(host).Stats().callsDelivered, 0u);

    // Every supported type arrives intact.
    worlds.In(guest, [&] {
        // The view's Rpc takes plain C++ arguments and packs them; the handler has to get the same
        // types back, the enum and the byte included.
        worlds.Net(guest).FindView(9)->Rpc("Say", net::RpcTarget::Others, std::string("hello"),
                                           core::Vector3{1, 2, 3}, std::vector<int32_t>{4, 5}, Colour::Blue,
                                           uint8_t{7});
    });
    // said is the first field the handler sets, but the handler runs to its end within a step, so
    // the others are ready too.
    ASSERT_TRUE(worlds.RunUntil([&] { return !onHost.said.empty(); }));
    EXPECT_EQ(onHost.where, (core::Vector3{1, 2, 3}));
    EXPECT_EQ(onHost.ids, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(onHost.colour, Colour::Blue);
    EXPECT_EQ(onHost.level, 7);
}

TEST_F(EngineAdapter, StreamsMoveTheCopySmoothlyBehindTheOwner) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    eng::GameObject* runner =
        worlds.In(host, [] { return net::Network::Instantiate("Runner", {}, core::Quaternion::identity); });
    ASSERT_NE(runner, nullptr);
    int32_t id = runner->GetComponent<net::NetworkView>()->ViewId();
    // Waits until the copy has a few records to move between; before that its motion says little
    // about smoothness.
    ASSERT_TRUE(worlds.RunUntil([&] {
        net::NetworkView* v = worlds.Net(guest).FindView(id);
        return v && v->GetComponent<net::NetworkTransformView>()->Interpolator().Count() >= 3;
    }));
    worlds.Step(64);  // one more second

    eng::Transform& copy = worlds.Net(guest).FindView(id)->transform();
    float previous = copy.localPosition().x;
    std::vector<float> steps;
    // 32 frames are half a second, about five records at 10 per second, so the window crosses
    // several record boundaries where a jerk would show.
    for (int f = 0; f < 32; ++f) {
        worlds.Step();
        float x = copy.localPosition().x;
        steps.push_back(x - previous);
        previous = x;
    }
    // About one frame of motion per frame (records come every ~6 frames), never backwards.
    for (float s : steps) {
        EXPECT_GE(s, 0.0f);
        // A step may lie between about 0.0056 and 0.0256. A copy that stood still (0) or jumped a
        // whole record at once (about 0.1) would fail.
        EXPECT_NEAR(s, 1.0f / 64.0f, 0.01f);
    }
    // Behind the owner by the interpolation delay plus the trip, not by more.
    float lag = runner->transform().localPosition().x - copy.localPosition().x;
    EXPECT_GT(lag, 0.1f);
    EXPECT_LT(lag, 0.35f);
    // At 10 per second, 2.5 seconds make about 25. The bounds catch a stream that stalls and one
    // that sends every frame, which would be about 160.
    EXPECT_GT(worlds.Net(host).Stats().streamsSent, 10u);
    EXPECT_LT(worlds.Net(host).Stats().streamsSent, 40u);  // 10 per second over about 2.5 s
}

TEST_F(EngineAdapter, CallbacksReachEnabledBehavioursOnly) {
    int host = Peer(), guest = Peer();
    Watcher& on = Watch(host);
    Watcher& off = Watch(host);
    // Done before the room is created, so even the join callback has to pass it by.
    off.SetEnabled(false);
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    ASSERT_TRUE(worlds.RunUntil([&] { return !on.entered.empty(); }));
    // Others leaves out the guest that raises it, so the host is where it should arrive.
    worlds.In(guest, [] { net::Network::RaiseEvent(101, net::Value(), net::EventReceivers::Others); });
    ASSERT_TRUE(worlds.RunUntil([&] { return !on.events.empty(); }));
    EXPECT_EQ(on.joined, 1);
    EXPECT_EQ(on.events, std::vector<uint8_t>{101});
    // Both watchers live in the same world, and the enabled one already has its callbacks, so
    // these would be here by now if they were coming.
    EXPECT_EQ(off.joined, 0);
    EXPECT_TRUE(off.entered.empty() && off.events.empty());
}

TEST_F(EngineAdapter, ObjectsThatCannotBeMadeAreRefusedBeforeSending) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    // An unknown template fails on the caller's side and yields null.
    EXPECT_EQ(
        worlds.In(host, [] { return net::Network::Instantiate("Missing", {}, core::Quaternion::identity); }),
        nullptr);
    // A template without a view is made here but cannot be reached: an error on every peer.
    worlds.In(host, [] { net::Network::Instantiate("Plain", {}, core::Quaternion::identity); });
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Net(guest).Stats().objectsFailed == 1; }));
    // The one object known to the guest's client is Plain. Had Missing been sent, there would be
    // two.
    EXPECT_EQ(worlds.Client(guest).Objects().size(), 1u);
    // Outside a room nothing is sent and nothing is made.
    worlds.In(host, [] { net::Network::LeaveRoom(); });
    // Leaving takes effect over some steps, so the next attempt has to wait until the client is
    // really out.
    ASSERT_TRUE(worlds.RunUntil([&] { return !worlds.Client(host).InRoom(); }));
    EXPECT_EQ(
        worlds.In(host, [] { return net::Network::Instantiate("Crate", {}, core::Quaternion::identity); }),
        nullptr);
}

TEST_F(EngineAdapter, ARecordThatDoesNotReadIsNotAppliedAtAll) {
    int host = Peer(), guest = Peer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    eng::GameObject* meter =
        worlds.In(host, [] { return net::Network::Instantiate("Meter", {}, core::Quaternion::identity); });
    ASSERT_NE(meter, nullptr);
    int32_t id = meter->GetComponent<net::NetworkView>()->ViewId();
    // Values set on the owner after creation; they can reach the copy only through the stream.
    meter->GetComponent<Gauge>()->level = 4;
    meter->transform().SetLocalPosition({2, 0, 0});
    // Looks the view up afresh each time, since it is null until the copy exists.
    auto copy = [&] { return worlds.Net(guest).FindView(id); };
    ASSERT_TRUE(worlds.RunUntil([&] { return copy() && copy()->GetComponent<Gauge>()->level == 4; }));
    // Waits until the copy has arrived at exactly 2, so that any later movement must come from the
    // spoiled records.
    ASSERT_TRUE(worlds.RunUntil([&] { return copy()->transform().localPosition().x == 2.0f; }));

    // The gauge's value no longer reads, so nothing after it in the record is applied either.
    meter->GetComponent<Gauge>()->spoiled = true;
    // The transform itself is fine and would move the copy to 9 if each component were applied on
    // its own.
    meter->transform().SetLocalPosition({9, 0, 0});
    uint64_t received = worlds.Net(guest).Stats().streamsReceived;
    // Records are counted on arrival even when they are not applied. Five take about half a
    // second, longer than the interpolation delay, so a move to 9 would have shown by now.
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Net(guest).Stats().streamsReceived >= received + 5; }));
    EXPECT_EQ(copy()->GetComponent<Gauge>()->level, 4);
    EXPECT_EQ(copy()->transform().localPosition().x, 2.0f);
}

TEST(EngineAdapterPaused, AJoinersObjectsAndCallsWaitForItsScene) {
    // Delivery starts paused on every join, which the fixture does not ask for, so this test
    // builds its own worlds and writes its own template.
    kxtest::NetWorlds worlds(kxtest::NetWorldsOptions{.pauseDeliveryOnJoin = true, .registry = Registry()});
    worlds.WriteContent("templates/Crate.json",
                        R"({"name": "Crate", "components": [{"type": "NetworkView"}, {"type": "Crate"}]})");
    int host = worlds.AddPeer(), guest = worlds.AddPeer();
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));
    // Creating the room paused the host as well, so it has to be released separately.
    worlds.In(host, [] { net::Network::SetPaused(false); });  // its scene is there already
    eng::GameObject* crate =
        worlds.In(host, [] { return net::Network::Instantiate("Crate", {}, core::Quaternion::identity); });
    ASSERT_NE(crate, nullptr);
    worlds.In(host,
              [&] { crate->GetComponent<net::NetworkView>()->Rpc("Note", net::RpcTarget::AllBuffered, 8); });
    int32_t id = crate->GetComponent<net::NetworkView>()->ViewId();

    ASSERT_TRUE(worlds.JoinRoom(guest, "r"));
    // Ample time for delivery; the object's absence below is then due to the pause and not to the
    // trip.
    worlds.Step(30);
    EXPECT_EQ(worlds.Net(guest).FindView(id), nullptr);  // queued, not lost
    // Shows that the messages did arrive and are being held on the guest's side.
    EXPECT_GT(worlds.Client(guest).QueuedCount(), 0u);

    worlds.In(guest, [] { net::Network::SetPaused(false); });  // the map scene has loaded
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Net(guest).FindView(id) != nullptr; }));
    // The queue is released in order: the object is made first, so the call behind it finds its
    // view.
    EXPECT_EQ(worlds.Net(guest).FindView(id)->GetComponent<Crate>()->notes, std::vector<int>{8});
}

// Gate is inactive, Twin and Clone share id 13, and Stray's id lies outside the range for scene
// views. Each gives a different result below.
TEST(EngineAdapterScenes, SceneViewsTakeTheirIdsFromTheSceneFileInactiveOnesToo) {
    kxtest::NetWorlds worlds(kxtest::NetWorldsOptions{.registry = Registry()});
    worlds.WriteContent("scenes/Arena.json", R"({"objects": [
        {"name": "Gate", "active": false, "components": [{"type": "NetworkView", "viewID": 12}, {"type": "Crate"}]},
        {"name": "Twin", "components": [{"type": "NetworkView", "viewID": 13}]},
        {"name": "Clone", "components": [{"type": "NetworkView", "viewID": 13}]},
        {"name": "Stray", "components": [{"type": "NetworkView", "viewID": 100001}]}]})");
    int host = worlds.AddPeer();
    eng::World& world = worlds.World(host);
    world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world, std::vector<std::string>{"Arena"}));
    // The scene is loaded before the room exists, so its views are registered without any actor or
    // master being known yet.
    ASSERT_TRUE(worlds.In(host, [&] { return world.LoadSceneNow("Arena"); }));
    ASSERT_TRUE(worlds.CreateRoom(host, "r"));

    net::NetworkView* gate = worlds.Net(host).FindView(12);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->gameObject().name(), "Gate");
    EXPECT_TRUE(gate->IsSceneView());
    EXPECT_TRUE(gate->IsMine());  // the master drives scene views
    // The first view to take an id keeps it, in the order of the file; Clone gets an error and no
    // entry.
    EXPECT_EQ(worlds.Net(host).FindView(13)->gameObject().name(), "Twin");
    EXPECT_EQ(worlds.Net(host).FindView(100001), nullptr);
    // Exactly one error of each kind is expected, so a view that is reported twice would fail as
    // well.
    auto errors = worlds.LogLines(host, core::LogLevel::Error);
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& l) { return l.find("already used") != std::string::npos; }),
              1);
    EXPECT_EQ(
        std::count_if(errors.begin(), errors.end(),
                      [](const std::string& l) { return l.find("outside 1..99999") != std::string::npos; }),
        1);
    // Calls run on an inactive object too, so a closed gate can still be told to change.
    worlds.In(host, [&] { gate->Rpc("Note", net::RpcTarget::All, 3); });
    EXPECT_EQ(gate->GetComponent<Crate>()->notes, std::vector<int>{3});
}

}  // namespace
