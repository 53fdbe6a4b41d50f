// The rooms the lobby creates: their properties, what the lobby sees of them, and the password.
#include <gtest/gtest.h>

#include "game/match/PropertiesKeys.h"
#include "game/match/RoomCreation.h"
#include "platform/core/Random.h"
#include "platform/net/engine/Network.h"
#include "tests/support/NetWorlds.h"

namespace {

using K = PropertiesKeys;

// The shown name and the scene name differ on purpose of the checks below: "Harbor" must land
// under LevelName and "Harbor Docks" under CustomSceneName, so a swap of the two shows up.
SceneInfo Harbor() {
    SceneInfo s;
    s.ShowName = "Harbor Docks";
    s.RealSceneName = "Harbor";
    return s;
}

// Sends one form per case through FromForm and reads the request back; no peer or connection takes
// part.
TEST(RoomCreation, FormValuesBecomeTheRoomsProperties) {
    // The first three fields go into the form, the last three are what the room must then hold. A
    // style of 0 stands for a per-round game and 1 for the other kind.
    struct Case {
        GameMode mode;
        bool botsTicked;
        bool perRound;
        int timeRoom;
        bool withBots;
        int32_t style;
    };
    // Ticked bots survive only in TDM and FFA: the CTF and BR rows tick them and still expect
    // false. The last row shows that TDM does not add bots by itself.
    const Case cases[] = {
        {GameMode::TDM, true, true, 900, true, 0},    {GameMode::FFA, true, false, 900, true, 1},
        {GameMode::CTF, true, false, 900, false, 1},  {GameMode::BR, true, false, 30, false, 1},
        {GameMode::TDM, false, false, 900, false, 1},
    };
    for (const Case& c : cases) {
        CreateRoomForm form;
        form.roomName = "DashmerRoom 77";
        form.mode = c.mode;
        form.withBots = c.botsTicked;
        form.perRound = c.perRound;
        // The same 900 goes into each form, so the 30 expected for BR can only come from the mode.
        form.roundTime = 900;
        form.killGoal = 150;
        form.maxPing = 200;
        form.maxPlayers = 8;
        form.map = Harbor();
        // Friendly fire and the password are left unset, so the checks below also pin their
        // defaults: false and an empty string.
        form.autoTeam = true;
        RoomRequest r = RoomCreation::FromForm(form);
        const net::Table& p = r.options.customProperties;
        SCOPED_TRACE(ToString(c.mode));
        EXPECT_EQ(r.name, "DashmerRoom 77");
        EXPECT_EQ(p.GetInt(K::TimeRoom), c.timeRoom);
        EXPECT_EQ(p.GetString(K::GameModeKey), ToString(c.mode));
        EXPECT_EQ(p.GetString(K::LevelName), "Harbor");
        EXPECT_EQ(p.GetString(K::CustomSceneName), "Harbor Docks");
        EXPECT_EQ(p.GetInt(K::GamePerRounds), c.style);
        EXPECT_EQ(p.GetBool(K::AutoTeam), true);
        EXPECT_EQ(p.GetBool(K::RoomFrienlyFire), false);
        EXPECT_EQ(p.GetInt(K::RoomMaxKills), 150);
        EXPECT_EQ(p.GetInt(K::MaxPing), 200);
        EXPECT_EQ(p.GetString(K::RoomPassworld), "");
        EXPECT_EQ(p.GetBool(K::WithBots), c.withBots);
        EXPECT_EQ(r.options.maxPlayers, 8);
        EXPECT_TRUE(r.options.isOpen && r.options.isVisible && r.options.cleanupCacheOnLeave &&
                    r.options.publishUserId);
        // The table also holds 11 entries, so a property added to the rooms changes both counts.
        // Only the first and last places of the order are checked.
        ASSERT_EQ(r.options.lobbyProperties.size(), 11u);
        EXPECT_EQ(r.options.lobbyProperties.front(), K::TimeRoom);
        EXPECT_EQ(r.options.lobbyProperties.back(), K::WithBots);
        EXPECT_EQ(r.options.fixedProperties, r.options.lobbyProperties);
        EXPECT_EQ(p.Size(), 11u);
    }
}

// The fixed seed makes the draws repeatable, yet the checks only ask that a value is in its list
// or range, so they hold whichever entry is drawn.
TEST(RoomCreation, QuickMatchDrawsFromTheListsAndNeverBotsOutsideTdmAndFfa) {
    core::Random random(7);
    RoomCreationLists lists;
    // Each call gets a single mode, which leaves the mode draw no choice and lets the expectations
    // depend on it.
    for (GameMode mode : {GameMode::CTF, GameMode::TDM, GameMode::BR, GameMode::GR}) {
        RoomRequest r = RoomCreation::QuickMatch("Jonas", {Harbor()}, {mode}, lists, 500, random);
        const net::Table& p = r.options.customProperties;
        SCOPED_TRACE(ToString(mode));
        EXPECT_EQ(p.GetBool(K::WithBots), mode == GameMode::TDM);
        EXPECT_EQ(p.GetInt(K::GamePerRounds), 1);
        EXPECT_EQ(p.GetBool(K::AutoTeam), false);
        EXPECT_EQ(p.GetInt(K::MaxPing), 500);
        EXPECT_EQ(p.GetString(K::RoomPassworld), "");
        // Dereferencing needs the key to be present, unlike the comparisons above, which simply
        // fail on a missing value.
        int time = *p.GetInt(K::TimeRoom);
        if (mode == GameMode::BR) {
            EXPECT_EQ(time, 30);
        } else {
            EXPECT_NE(std::find(lists.roundTimes.begin(), lists.roundTimes.end(), time),
                      lists.roundTimes.end());
        }
        // Unlike the time, the kill goal is drawn from its list for BR as well.
        EXPECT_NE(std::find(lists.killGoals.begin(), lists.killGoals.end(), *p.GetInt(K::RoomMaxKills)),
                  lists.killGoals.end());
        EXPECT_EQ(r.name.rfind("[PUBLIC] Jo", 0), 0u) << r.name;
        // "[PUBLIC] Jo" is 11 characters long, so the rest starts right after the shortened
        // nickname; stoi skips leading blanks and throws if no number follows.
        int number = std::stoi(r.name.substr(11));
        EXPECT_GE(number, 0);
        EXPECT_LE(number, 9998);
    }
    // Short and non-ASCII nicknames keep whole characters.
    EXPECT_EQ(RoomCreation::QuickMatch("J", {}, {}, lists, 100, random).name.rfind("[PUBLIC] J", 0), 0u);
    // The first letter takes two bytes in UTF-8, so its two-character prefix is three bytes long;
    // a cut after two bytes would lose the "l". The empty scene and mode lists do not stop the
    // name from being built.
    EXPECT_EQ(RoomCreation::QuickMatch("\xC3\x9Clf", {}, {}, lists, 100, random)
                  .name.rfind("[PUBLIC] \xC3\x9Cl", 0),
              0u);

    std::string proposed = RoomCreation::ProposedRoomName(lists, random);
    int n = std::stoi(proposed.substr(std::string("DashmerRoom ").size()));
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 998);
}

// Gathers refusals from both ways of joining in order of arrival, so comparing the whole list also
// catches a repeated or unexpected error.
struct Failures : net::ClientListener {
    std::vector<net::OperationError> errors;
    void OnJoinRoomFailed(net::OperationError e) override { errors.push_back(e); }
    void OnJoinRandomFailed(net::OperationError e) override { errors.push_back(e); }
};

// Three peers share one service: the host creates the locked room, the browser finds it in the
// lobby and joins by name, and the third relies on random matchmaking.
TEST(RoomCreation, ThePasswordIsCheckedByTheServiceAndNeverPublished) {
    kxtest::NetWorlds worlds;
    int host = worlds.AddPeer(), browser = worlds.AddPeer(), random = worlds.AddPeer();
    CreateRoomForm form;
    form.roomName = "locked";
    form.password = "s3cret";
    form.map = Harbor();
    ASSERT_TRUE(worlds.Connect(host));
    // A true result only means that the request went out; the host is in the room some steps
    // later, hence the wait that follows.
    ASSERT_TRUE(worlds.In(host, [&] { return RoomCreation::CreateFromForm(form); }));
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Client(host).InRoom(); }));

    Failures browserFailures, randomFailures;
    worlds.Client(browser).AddListener(browserFailures);
    worlds.Client(random).AddListener(randomFailures);
    ASSERT_TRUE(worlds.Connect(browser));
    worlds.Client(browser).JoinLobby();
    ASSERT_TRUE(worlds.RunUntil([&] { return !worlds.Client(browser).RoomList().empty(); }));
    const net::RoomInfo& listed = worlds.Client(browser).RoomList().front();
    EXPECT_TRUE(listed.hasPassword);
    // The marker takes the place of the password in the published property, so the lobby can tell
    // that the room is locked without learning the word.
    EXPECT_EQ(listed.properties.GetString(K::RoomPassworld), K::PasswordMarker);
    EXPECT_EQ(listed.properties.GetString(K::LevelName), "Harbor");
    // Searches the text of each listed value, not just the password key, so the word cannot slip
    // out under another property.
    for (size_t i = 0; i < listed.properties.Size(); ++i)
        EXPECT_EQ(listed.properties.ValueAt(i).ToString().find("s3cret"), std::string::npos);

    // Random matchmaking never enters it; a wrong password is refused with a cause to show.
    ASSERT_TRUE(worlds.Connect(random));
    // The locked room is the only one there is, so the search must end in NoMatchFound. This peer
    // never entered the lobby and therefore falls back to Connected, not InLobby.
    worlds.Client(random).JoinRandomRoom();
    ASSERT_TRUE(
        worlds.RunUntil([&] { return worlds.Client(random).State() == net::ClientState::Connected; }));
    worlds.Client(browser).JoinRoom("locked", "guess");
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Client(browser).State() == net::ClientState::InLobby; }));
    EXPECT_EQ(browserFailures.errors, std::vector<net::OperationError>{net::OperationError::WrongPassword});
    EXPECT_EQ(randomFailures.errors, std::vector<net::OperationError>{net::OperationError::NoMatchFound});
    EXPECT_STREQ(net::OperationErrorText(net::OperationError::WrongPassword), "Wrong room password");
    // The same client tries again after its refusal: a wrong guess does not shut it out.
    worlds.Client(browser).JoinRoom("locked", "s3cret");
    ASSERT_TRUE(worlds.RunUntil([&] { return worlds.Client(browser).InRoom(); }));

    // The creation keys cannot change afterwards; the scores can.
    worlds.Client(browser).RemoveListener(browserFailures);
    // The listeners are locals declared after the worlds and are destroyed before them, so they
    // are detached while they still exist.
    worlds.Client(random).RemoveListener(randomFailures);
    // The password write goes first and the score second. Once the browser sees the score, the
    // earlier write has had its turn, and a marker that is still there shows that it was refused.
    worlds.In(host, [] {
        net::Network::SetRoomProperties({{K::RoomPassworld, net::Value("")}});
        net::Network::SetRoomProperties({{K::Team1Score, net::Value(3)}});
    });
    ASSERT_TRUE(
        worlds.RunUntil([&] { return worlds.Client(browser).Room()->properties.Contains(K::Team1Score); }));
    EXPECT_EQ(worlds.Client(browser).Room()->properties.GetString(K::RoomPassworld), K::PasswordMarker);
}

}  // namespace
