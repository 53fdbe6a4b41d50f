// Room and player properties as the match reads and writes them, on peers of one hub.
#include <gtest/gtest.h>

#include "game/core/kx_GameData.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/RichText.h"
#include "platform/net/engine/NetComponents.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "tests/support/NetWorlds.h"

namespace {

using K = PropertiesKeys;

// Adds nothing to the helper. It is a component of its own that can be registered by name, put on
// an object or a template, and asked the helper's questions.
struct Probe : kx_NetworkHelper {};

// Body.json names its components as text, so NetworkView and Probe must both be registered here
// for the template to load.
std::shared_ptr<const eng::ComponentRegistry> Registry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    net::RegisterNetComponents(*reg);
    reg->Component<Probe>("Probe");
    return reg;
}

// For the tests that read kx_GameData; they need no networking, so no net components are
// registered.
std::shared_ptr<const eng::ComponentRegistry> GameRegistry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    RegisterGameTypes(*reg);
    RegisterGameDataTypes(*reg);
    return reg;
}

// A player built by hand, outside any room, so a test can give it property values that the game's
// own setters would not write.
net::Player WithProperties(net::Table t, std::string nickname = "ann") {
    net::Player p;
    p.actor = 1;
    p.nickname = std::move(nickname);
    p.properties = std::move(t);
    return p;
}

class Properties : public ::testing::Test {
protected:
    // The template is written before any peer is added, so each world finds it when an object is
    // instantiated.
    Properties() : worlds(kxtest::NetWorldsOptions{.registry = Registry()}) {
        worlds.WriteContent(
            "templates/Body.json",
            R"({"name": "Body", "components": [{"type": "NetworkView"}, {"type": "Probe"}]})");
    }

    // Peers 0..n-1 in one room made by peer 0.
    void Room(int n, net::RoomOptions options = {}) {
        // All peers exist before the room is made, and peer 0 makes it, which also makes it the
        // first master. The ASSERT macros require this helper to return void.
        for (int i = 0; i < n; ++i) worlds.AddPeer();
        ASSERT_TRUE(worlds.CreateRoom(0, "r", options));
        for (int i = 1; i < n; ++i) ASSERT_TRUE(worlds.JoinRoom(i, "r"));
    }

    // The object is created inside world i, so the probe answers for that peer. The lambda names
    // its return type because a deduced one would drop the reference and copy the component.
    Probe& ProbeIn(int i) {
        return worlds.In(
            i, [&]() -> Probe& { return worlds.World(i).CreateGameObject("probe").AddComponent<Probe>(); });
    }

    // Peer i's view of peer j's player.
    const net::Player* PlayerOf(int i, int j) {
        // Goes by actor number: j's own number, looked up in i's list. The result is i's copy of
        // the player, which can lag behind j's.
        return worlds.Client(i).FindPlayer(worlds.Client(j).LocalActor());
    }

    kxtest::NetWorlds worlds;
};

// Properties come from other peers, so a value of an unexpected type must read like a missing one
// instead of being converted.
TEST(PropertyReads, WrongTypesReadAsAbsent) {
    struct Case {
        net::Value kills;
        int expected;
    };
    // An integer of another width still counts, as the byte 4 shows. Text, a float and a bool read
    // as 0, even where they would convert cleanly, such as "5" or 3.0.
    const Case counters[] = {{net::Value(5), 5},    {net::Value(uint8_t{4}), 4}, {net::Value("5"), 0},
                             {net::Value(3.0f), 0}, {net::Value(true), 0},       {net::Value(), 0}};
    for (const Case& c : counters) {
        // The nil case leaves the key out altogether instead of storing a nil under it.
        net::Player p = WithProperties(c.kills.IsNil() ? net::Table{} : net::Table{{K::Kills, c.kills}});
        EXPECT_EQ(PlayerProperties::GetKills(&p), c.expected) << c.kills.ToString();
    }
    EXPECT_EQ(PlayerProperties::GetKills(nullptr), 0);

    struct TeamCase {
        net::Value team;
        Team expected;
    };
    // Team names must match exactly, so lower-case "delta" gives None. The number 2 is not taken
    // for an enum value either.
    const TeamCase teams[] = {{net::Value("All"), Team::All},       {net::Value("Recon"), Team::Recon},
                              {net::Value("Delta"), Team::Delta},   {net::Value("delta"), Team::None},
                              {net::Value(int32_t{2}), Team::None}, {net::Value(), Team::None}};
    for (const TeamCase& c : teams) {
        net::Player p = WithProperties(c.team.IsNil() ? net::Table{} : net::Table{{K::TeamKey, c.team}});
        EXPECT_EQ(PlayerProperties::GetPlayerTeam(&p), c.expected) << c.team.ToString();
    }
}

TEST(PropertyReads, NamesColoursAndTheRoleTag) {
    eng::World world(eng::WorldOptions{.name = "names", .registry = GameRegistry(), .echoToConsole = false});
    // The static calls below find kx_GameData through the current world, so the scope has to be
    // open before the first of them.
    eng::WorldScope scope(world);
    // This mode is shown by its short name, while the two after it have a written-out one.
    EXPECT_EQ(PlayerProperties::GetName(GameMode::DM), "DM");
    EXPECT_EQ(PlayerProperties::GetName(GameMode::TDM), "Team Death Match");
    EXPECT_EQ(PlayerProperties::GetName(GameMode::BR), "Battle Royale");
    EXPECT_EQ(PlayerProperties::GetTeamName(Team::All), "Global");
    // Compared with the game data instead of a fixed text, so renaming the team there does not
    // break the test.
    EXPECT_EQ(PlayerProperties::GetTeamName(Team::Delta), kx_GameData::Instance()->Team1Name);
    EXPECT_EQ(PlayerProperties::GetTeamColor(Team::None), core::Color::white);
    EXPECT_EQ(PlayerProperties::GetTeamColor(Team::Recon), kx_GameData::Instance()->Team2Color);

    net::Player noRole = WithProperties({});
    // An empty role is still a string, so it gets its tags and the space: "<b></b> ann". Only a
    // missing or wrongly typed role leaves the bare nickname.
    net::Player emptyRole = WithProperties({{K::UserRole, net::Value("")}});
    net::Player clan = WithProperties({{K::UserRole, net::Value(" [CL]")}});
    net::Player wrongType = WithProperties({{K::UserRole, net::Value(3)}});
    EXPECT_EQ(PlayerProperties::NickNameAndRole(&noRole), "ann");
    EXPECT_EQ(PlayerProperties::NickNameAndRole(&emptyRole), "<b></b> ann");
    EXPECT_EQ(PlayerProperties::NickNameAndRole(&clan), "<b> [CL]</b> ann");
    EXPECT_EQ(PlayerProperties::NickNameAndRole(&wrongType), "ann");

    // A nickname's own markup is shown, not applied.
    net::Player hostile = WithProperties({}, "<color=red>boss</color>");
    // Plain gives the text with markup taken out. Had the nickname's tag been taken as markup,
    // "color=red" would be gone from the result.
    std::string shown = eng::RichText::Plain(PlayerProperties::NickNameAndRole(&hostile));
    EXPECT_NE(shown.find("color=red"), std::string::npos) << shown;
}

TEST(PropertyReads, SavedPlayerClassOutsideOneToThreeIsAssault) {
    eng::World world(eng::WorldOptions{.name = "class", .echoToConsole = false});
    eng::WorldScope scope(world);
    // Nothing has been saved yet, so this is the fallback for a missing entry.
    EXPECT_EQ(PlayerProperties::GetSavePlayerClass(), PlayerClass::Assault);
    PlayerProperties::SavePlayerClass(PlayerClass::Engineer);
    // Pins the stored form: Engineer is kept as 3 under this key, so a renamed key or a reordered
    // enum would show up here.
    EXPECT_EQ(eng::Prefs::GetInt("kx.playerclass"), 3);
    EXPECT_EQ(PlayerProperties::GetSavePlayerClass(), PlayerClass::Engineer);
    // 4 and 0 lie just outside the accepted range at both ends; -1 covers negative values.
    for (int stored : {4, -1, 0}) {
        eng::Prefs::SetInt(PropertiesKeys::PlayerClassKey(), stored);
        EXPECT_EQ(PlayerProperties::GetSavePlayerClass(), PlayerClass::Assault) << stored;
    }
}

// Each increment reads a value and writes a new one, while the confirmed value changes only later.
// The second must build on the first one's unconfirmed result; starting from the confirmed 0
// again, both kills would write 1 and one would be lost.
TEST_F(Properties, IncrementsInOneFrameAllCount) {
    Room(2);
    worlds.In(0, [] {
        const net::Player* me = net::Network::LocalPlayer();
        EXPECT_TRUE(PlayerProperties::PostKill(me, 1));  // no "Kills" yet: writes 1
        EXPECT_TRUE(PlayerProperties::PostKill(me, 1));
        EXPECT_TRUE(PlayerProperties::PostScore(me, 50));
        EXPECT_TRUE(PlayerProperties::PostScore(me, 25));
        EXPECT_TRUE(PlayerProperties::SetTeamScore(net::Network::Room(), Team::Recon));
        EXPECT_TRUE(PlayerProperties::SetTeamScore(net::Network::Room(), Team::Recon));
        // All is no side of its own and has no score to raise, so the call reports false.
        EXPECT_FALSE(PlayerProperties::SetTeamScore(net::Network::Room(), Team::All));
        // Only the local player's table is ours to write.
        EXPECT_FALSE(PlayerProperties::PostDeaths(net::Network::Players().back().isLocal
                                                      ? &net::Network::Players().front()
                                                      : &net::Network::Players().back(),
                                                  1));
        // Confirmed reads do not show writes still in flight.
        EXPECT_EQ(PlayerProperties::GetKills(me), 0);
    });
    // 50 + 25 = 75: this total is reached only if both score writes counted. It is awaited on peer
    // 1, so the values have crossed the network.
    ASSERT_TRUE(worlds.RunUntil([&] { return PlayerProperties::GetPlayerScore(PlayerOf(1, 0)) == 75; }));
    for (int i : {0, 1}) {
        EXPECT_EQ(PlayerProperties::GetKills(PlayerOf(i, 0)), 2) << "peer " << i;
        EXPECT_EQ(PlayerProperties::GetRoomScore(worlds.Client(i).Room(), Team::Recon), 2);
        EXPECT_EQ(PlayerProperties::GetRoomScore(worlds.Client(i).Room(), Team::Delta), 0);
        // Peer 0's attempt to write peer 1's deaths was refused, and neither peer shows a trace of
        // it.
        EXPECT_EQ(PlayerProperties::GetDeaths(PlayerOf(i, 1)), 0);
    }
}

// The three players hold a real team, the text "All" and a number, which shows where the helper
// and PlayerProperties answer differently.
TEST_F(Properties, TeamQueriesOfTheNetworkHelper) {
    Room(3);
    worlds.In(0, [] { net::Network::SetLocalPlayerProperties({{K::TeamKey, net::Value("Recon")}}); });
    worlds.In(1, [] { net::Network::SetLocalPlayerProperties({{K::TeamKey, net::Value("All")}}); });
    worlds.In(2, [] { net::Network::SetLocalPlayerProperties({{K::TeamKey, net::Value(7)}}); });
    // Peer 2's write is the last one made, so it is the one waited for before anything is read.
    ASSERT_TRUE(worlds.RunUntil([&] { return PlayerOf(0, 2)->properties.Contains(K::TeamKey); }));
    Probe& probe = ProbeIn(0);
    worlds.In(0, [&] {
        EXPECT_EQ(probe.myTeam(), "Recon");
        EXPECT_EQ(probe.GetTeamEnum(PlayerOf(0, 1)), Team::All);
        EXPECT_EQ(PlayerProperties::GetPlayerTeam(PlayerOf(0, 1)), Team::All);
        EXPECT_EQ(probe.GetTeam(PlayerOf(0, 2)), std::nullopt);  // not a string
        // For a team that cannot be read the helper falls back to All while PlayerProperties gives
        // None, so the two calls cannot be swapped for each other.
        EXPECT_EQ(probe.GetTeamEnum(PlayerOf(0, 2)), Team::All);
        EXPECT_EQ(PlayerProperties::GetPlayerTeam(PlayerOf(0, 2)), Team::None);
        EXPECT_EQ(probe.GetTeamEnum(nullptr), Team::All);
        EXPECT_TRUE(PlayerProperties::isTeamMate(PlayerOf(0, 0)));
        EXPECT_FALSE(PlayerProperties::isTeamMate(PlayerOf(0, 1)));
        // The room's list, whatever list is passed in.
        auto recon = PlayerProperties::GetPlayersInTeam({}, Team::Recon);
        // An empty list goes in and peer 0 still comes out.
        ASSERT_EQ(recon.size(), 1u);
        EXPECT_EQ(recon[0].actor, worlds.Client(0).LocalActor());
        // The match is on the property's text, so only peer 1 is found; peer 2 is left out
        // although GetTeamEnum gives All for it.
        EXPECT_EQ(probe.GetPlayersInTeam("All").size(), 1u);
        EXPECT_EQ(probe.LocalName(), "peer0");
    });
}

TEST_F(Properties, GameModeIsResolvedOnceItNamesAMode) {
    Room(1);
    Probe& probe = ProbeIn(0);
    worlds.In(0, [&] {
        EXPECT_EQ(probe.GetGameMode(), GameMode::FFA);  // no key yet
        EXPECT_FALSE(probe.GameModeDownloaded);
        net::Network::SetRoomProperties({{K::GameModeKey, net::Value("Nope")}});
    });
    // Room properties read as confirmed values, so the write gets ten steps to go out and come
    // back.
    worlds.Step(10);
    worlds.In(0, [&] {
        EXPECT_EQ(probe.GetGameMode(), GameMode::FFA);
        // The key is there now but names no mode, so the question stays open for the next write.
        EXPECT_FALSE(probe.GameModeDownloaded);
        net::Network::SetRoomProperties({{K::GameModeKey, net::Value("CTF")}});
    });
    worlds.Step(10);
    worlds.In(0, [&] {
        EXPECT_EQ(probe.GetGameMode(), GameMode::CTF);
        EXPECT_TRUE(probe.GameModeDownloaded);
        EXPECT_FALSE(probe.isOneTeamMode());
        net::Network::LeaveRoom();
    });
    ASSERT_TRUE(worlds.RunUntil([&] { return !worlds.Client(0).InRoom(); }));
    worlds.In(0, [&] {
        // CTF had been resolved before, yet without a room the answer is FFA again, so a mode from
        // an earlier room does not carry over.
        EXPECT_EQ(probe.GetGameMode(), GameMode::FFA);  // outside a room, not cached
        // Leaving the room keeps the connection to the server; only the room is gone.
        EXPECT_TRUE(probe.isConnected());
        EXPECT_FALSE(probe.isRoomReady());
    });
}

TEST_F(Properties, TheMasterAdoptsTheObjectsOfAPlayerWhoLeft) {
    net::RoomOptions keep;
    // With cleanup on, the body would go away together with its owner and nothing would be left to
    // adopt.
    keep.cleanupCacheOnLeave = false;
    Room(3, keep);
    eng::GameObject* body =
        worlds.In(2, [] { return net::Network::Instantiate("Body", {}, core::Quaternion::identity); });
    ASSERT_NE(body, nullptr);
    // The view id is the same in each world, which is how the copies of one object are found.
    int32_t id = body->GetComponent<net::NetworkView>()->ViewId();
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Net(0).FindView(id) && worlds.Net(1).FindView(id); }));
    // Follows FindView's result without a check, so it may only be called while the view is known
    // to exist in that world.
    auto probeOn = [&](int i) { return worlds.Net(i).FindView(id)->GetComponent<Probe>(); };
    EXPECT_TRUE(worlds.In(2, [&] { return body->GetComponent<Probe>()->isMine(); }));
    EXPECT_FALSE(worlds.In(0, [&] { return probeOn(0)->isMine(); }));

    worlds.In(2, [] { net::Network::LeaveRoom(); });
    // Both remaining peers must have seen the player go, as each works out ownership from its own
    // list.
    ASSERT_TRUE(worlds.RunUntil(
        [&] { return worlds.Client(0).Players().size() == 2 && worlds.Client(1).Players().size() == 2; }));
    ASSERT_NE(worlds.Net(0).FindView(id), nullptr);  // kept: the room does not clean up
    // Peer 0 made the room and is its master, so the body becomes its own. Peer 1 must still
    // answer no, or two peers would drive the same object.
    EXPECT_TRUE(worlds.In(0, [&] { return probeOn(0)->isMine(); }));
    EXPECT_FALSE(worlds.In(1, [&] { return probeOn(1)->isMine(); }));
}

// A component can live in a world that never had a network. The helper must then answer with its
// defaults, "None" as the name and no team, instead of failing.
TEST(NetworkHelper, WithoutANetworkNothingIsConnected) {
    eng::World world(eng::WorldOptions{.name = "alone", .echoToConsole = false});
    eng::WorldScope scope(world);
    Probe& probe = world.CreateGameObject("p").AddComponent<Probe>();
    EXPECT_FALSE(probe.isConnected());
    EXPECT_FALSE(probe.isMine());
    EXPECT_EQ(probe.LocalName(), "None");
    EXPECT_EQ(probe.myTeam(), std::nullopt);
    EXPECT_EQ(probe.GetGameMode(), GameMode::FFA);
    // Offline mode counts as connected.
    EXPECT_TRUE(net::Network::SetOfflineMode(true));
    EXPECT_TRUE(probe.isConnected());
}

}  // namespace
