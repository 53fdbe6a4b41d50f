// The room services of the map scene on several peers of one hub: kick voting, chat, and the idle
// and high-ping watchdogs, in the shipped HUD and services templates.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/kx/GameContent.h"
#include "game/chat/kx_ChatRoom.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_UpdateManager.h"
#include "game/hud/kx_UIReferences.h"
#include "game/lobby/kx_AFK.h"
#include "game/lobby/kx_KickVotation.h"
#include "game/lobby/kx_KickVotationUI.h"
#include "game/lobby/kx_NetworkGame.h"
#include "game/lobby/kx_PingWatchdog.h"
#include "game/match/BotRoster.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_KillFeed.h"
#include "game/match/kx_KillFeedUI.h"
#include "game/match/kx_KillNotifierManager.h"
#include "game/match/kx_LocalKillUI.h"
#include "game/match/kx_PlayerScoreboardUI.h"
#include "game/match/kx_Scoreboard.h"
#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Templates.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/ScriptedInputDriver.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichText.h"
#include "platform/net/engine/Network.h"
#include "tests/support/NetWorlds.h"

namespace {

// The HUD and the room services of a map, without the map and the match around them.
class RoomServicesTest : public ::testing::Test {
protected:
    // Static, so that the initialiser of peers can call it while the fixture is still being built.
    // The content root comes from the build's source directory, so the tests find the templates
    // whatever directory they are started in.
    static kxtest::NetWorldsOptions Options() {
        kxtest::NetWorldsOptions o;
        o.registry = kxapp::MakeGameRegistry();
        o.contentRoot = KX_SOURCE_DIR "/content";
        // Set-up registers the scene and builds none of its objects: the inner function waits
        // until Room loads "Services" on a peer that is already in the room and has its team.
        o.setUp = [](eng::World& world) {
            auto scenes = std::make_shared<eng::FunctionSceneSource>();
            scenes->Add("Services", [](eng::World& w, std::string& error) {
                // The first template that fails ends the load and puts its name in the error; the
                // expectation on LoadSceneNow in Room then fails.
                for (const char* name : {"MatchHUD", "MatchServices"})
                    if (!eng::Instantiate(w, name, std::nullopt, nullptr)) {
                        error = std::string("the template ") + name + " did not load";
                        return false;
                    }
                // Both objects go to the current world, so the load has to run inside peers.In for
                // the right peer, as it does in Room.
                eng::World::Current().CreateGameObject("NetworkGame").AddComponent<kx_NetworkGame>();
                eng::World::Current().CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
                return true;
            });
            world.SetSceneSource(scenes);
            eng::InstallUi(world);
            eng::InstallPresentation(world);
        };
        return o;
    }

    // n peers in one room, each on the given team, each in the services scene.
    void Room(int n, std::vector<std::string> teams = {}, net::Table roomProperties = {}) {
        // Peers enter one at a time in index order. Peer 0 creates the room, which makes it the
        // master, and the room properties take effect through its options; the later peers join by
        // name.
        for (int i = 0; i < n; ++i) {
            peers.AddPeer();
            net::RoomOptions options;
            options.customProperties = roomProperties;
            ASSERT_TRUE(i == 0 ? peers.CreateRoom(0, "Room", options) : peers.JoinRoom(i, "Room"));
            // Peers past the end of the list play for Delta, so Room(4) puts all four on one team.
            std::string team = i < static_cast<int>(teams.size()) ? teams[i] : "Delta";
            peers.In(i, [&] {
                // The team and the hook come before the scene load, so that the components already
                // see them when they start. Swapped round, they would start with a player without
                // a team.
                net::Network::SetLocalPlayerProperties({{PropertiesKeys::TeamKey, net::Value(team)}});
                if (before) before(i);
                EXPECT_TRUE(peers.World(i).LoadSceneNow("Services"));
            });
        }
        // About half a second at the 64 steps per second these tests count with, for the joins and
        // properties to reach the other peers.
        peers.Step(30);
    }

    template <typename T>
    T* Find(int i) {
        // The search runs with peer i's world current, since each peer has its own copy of every
        // component. Tests keep the pointer and read fields through it directly, but calls that
        // act for the local player go back through peers.In.
        return peers.In(i, [] { return eng::World::Current().FindObjectOfType<T>(true); });
    }
    int32_t Actor(int i) {
        // Kicks and scoreboard rows go by the actor number the room gave, which is not to be
        // confused with the peer index used in the tests.
        return peers.In(i, [] { return net::Network::LocalActor(); });
    }
    bool InRoom(int i) {
        return peers.In(i, [] { return net::Network::InRoom(); });
    }
    void Vote(int i, bool yes) {
        // The vote is cast from the voter's own world, so it counts as that peer's; Find enters
        // the same peer a second time, so the In calls nest.
        peers.In(i, [&] { Find<kx_KickVotation>(i)->SendVote(yes); });
    }

    // Called by Room for each peer after it has joined and before its scene loads. It has to be
    // set before Room, and may stay empty.
    std::function<void(int)> before;
    kxtest::NetWorlds peers{Options()};
};

}  // namespace

// Peer 0 asks for the removal of peer 3. That leaves three voters, so one yes must change nothing
// and the second must decide.
TEST_F(RoomServicesTest, AYesMajorityKicksTheTargetWhoLeavesAndIsToldWhy) {
    Room(4);
    peers.In(0, [&] { Find<kx_KickVotation>(0)->RequestKick(Actor(3)); });
    peers.Step(10);
    for (int i = 0; i < 4; ++i) {
        kx_KickVotation* vote = Find<kx_KickVotation>(i);
        EXPECT_TRUE(vote->IsOpen) << i;
        // Four players less the target make three voters, and every peer, the target included, has
        // to arrive at the same number.
        EXPECT_EQ(vote->AllVoters, 3) << i;
        EXPECT_EQ(vote->isAgainMy, i == 3);
    }
    // Peer 1 neither asked nor is the target. The pointer is kept, as the same panel must show the
    // result at the end.
    kx_KickVotationUI* panel = Find<kx_KickVotationUI>(1);
    EXPECT_TRUE(panel->Window->activeSelf());
    // Plain drops the markup, so the comparison is about the words and not their colours.
    EXPECT_EQ(eng::RichText::Plain(panel->TitleText->text), "VOTE BY: peer0");
    EXPECT_EQ(eng::RichText::Plain(panel->VotingText->text), "KICK 'peer3'?");

    Vote(1, true);
    Vote(1, true);  // a repeat counts once
    peers.Step(10);
    // Peer 1 sent two votes and one counts. Asking for the vote is no vote either: peer 0 has not
    // voted, or the count would be 2 and the target already out.
    EXPECT_EQ(Find<kx_KickVotation>(0)->YesCount, 1);
    EXPECT_TRUE(InRoom(3));
    Vote(2, true);
    ASSERT_TRUE(peers.RunUntil([&] { return !InRoom(3); }, 200)) << "two of three is a majority";
    // The reason is kept in the target's preferences, where it can still be read after the room is
    // gone; 0 would mean that nothing was written.
    EXPECT_EQ(peers.In(3, [] { return eng::Prefs::GetInt(kx_NetworkGame::KickKey, 0); }), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(InRoom(i)) << "only the target was told to leave";
    // The others hear of the outcome over the network as well, so they get some steps to close the
    // vote and show the result.
    peers.Step(10);
    EXPECT_FALSE(Find<kx_KickVotation>(1)->IsOpen);
    EXPECT_EQ(eng::RichText::Plain(panel->VotingText->text), "peer3 HAS BEEN KICKED!");
}

// Five voters decide about peer 5, so a majority is three. After two yes and two no the vote is
// still open; the third no leaves at most two yes, and it ends without waiting for a timeout.
TEST_F(RoomServicesTest, TwoYesAndThreeNoEndsAtTheThirdNoAndForgedRemovalsAreIgnored) {
    Room(6);
    peers.In(1, [&] { Find<kx_KickVotation>(1)->RequestKick(Actor(5)); });
    peers.Step(10);
    Vote(0, true);
    Vote(1, true);
    Vote(2, false);
    Vote(3, false);
    // Were this vote counted, it would be the third yes of five and would remove the target, so
    // the open vote checked below also shows that it was dropped.
    Vote(5, true);  // the target has no vote
    peers.Step(10);
    EXPECT_TRUE(Find<kx_KickVotation>(0)->IsOpen);
    Vote(4, false);
    peers.Step(10);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(Find<kx_KickVotation>(i)->IsOpen) << i;
    EXPECT_TRUE(InRoom(5));

    // Anyone can raise the removal event; only the master's is obeyed.
    peers.In(2, [&] {
        // Peer 2 is not the master, as peer 0 created the room. The event is addressed to peer 4
        // alone, which has to refuse it because of who sent it.
        net::Network::RaiseEvent(kx_NetworkGame::KickEventCode, net::Value(), net::EventReceivers::Others,
                                 {Actor(4)});
    });
    peers.Step(10);
    EXPECT_TRUE(InRoom(4));
    // The untouched preference shows that the event was turned away before any of the kick
    // handling ran.
    EXPECT_EQ(peers.In(4, [] { return eng::Prefs::GetInt(kx_NetworkGame::KickKey, 0); }), 0);
    // And a vote on oneself or in a small room opens nowhere.
    peers.In(3, [&] { Find<kx_KickVotation>(3)->RequestKick(Actor(3)); });
    peers.Step(10);
    // The earlier vote had closed, so an open one here could only come from the request peer 3
    // made against itself.
    EXPECT_FALSE(Find<kx_KickVotation>(0)->IsOpen);
}

// Peers 0 and 1 share a team and peer 2 is the opponent. The team line is checked on the wire as
// well as in the lists, then seven lines to everyone push out what came before.
TEST_F(RoomServicesTest, TeamChatReachesTheTeamOnlyAndTheChatKeepsSevenLines) {
    Room(3, {"Delta", "Delta", "Recon"});
    auto send = [&](int i, MessageTarget target, const std::string& text) {
        peers.In(i, [&] {
            kx_ChatRoom* chat = Find<kx_ChatRoom>(i);
            // The target is chosen before the chat opens and the text is submitted, because the
            // line goes out with the target in force at that moment.
            chat->messageTarget = target;
            chat->SetChat();
            chat->m_InputField->SetText(text);
            chat->m_InputField->Submit();
        });
        peers.Step(10);
    };
    // The network's own count of calls delivered to a peer tells a line that was never sent there
    // from one that arrived and was hidden.
    auto delivered = [&](int i) { return peers.Net(i).Stats().callsDelivered; };
    uint64_t opponentBefore = delivered(2);
    send(0, MessageTarget::Team, "<b>flank</b> left");
    // Returns a copy of the list, so each call shows the lines as they are at that moment.
    auto lines = [&](int i) { return Find<kx_ChatRoom>(i)->messages; };
    EXPECT_EQ(lines(0).back(), kx_ChatRoom::FormatLine(MessageTarget::Team, "peer0", "<b>flank</b> left"));
    EXPECT_EQ(lines(1).back(), lines(0).back());
    EXPECT_EQ(lines(2).size(), 1u) << "only the welcome line: the opponent never got it";
    // The typed tags survive Plain, so FormatLine has made them harmless text: a player's markup
    // is shown and not applied.
    EXPECT_EQ(eng::RichText::Plain(lines(1).back()), "[TEAM] [peer0]:<b>flank</b> left");
    EXPECT_EQ(delivered(2), opponentBefore) << "nor did it cross the wire to them";

    // Peer 2 held one line, so these seven make eight and the oldest has to go; the other two lose
    // at least their welcome and the team line.
    for (int k = 0; k < 7; ++k) send(2, MessageTarget::All, "gg " + std::to_string(k));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(lines(i).size(), 7u) << i;
        EXPECT_EQ(lines(i).back(), "[ALL] [peer2]:gg 6");
        EXPECT_EQ(lines(i).front(), "[ALL] [peer2]:gg 0") << "the welcome and older lines went";
    }
    EXPECT_FALSE(peers.In(0, [] { return kx_GameData::Instance()->isChating; }))
        << "sending closed the input";
}

// The countdown appears after 50 seconds without input and the removal follows at 60. Both are
// measured from lastInput on the peer's own clock, so the time spent joining does not matter.
TEST_F(RoomServicesTest, AnIdlePlayerSeesTheCountdownAndLeavesWithTheIdleFlag) {
    before = [](int) { kx_GameData::Instance()->DetectAFK = true; };
    Room(2);
    // Peer 1 presses a key now and then; peer 0 does nothing at all.
    auto script = std::make_unique<eng::ScriptedInputDriver>();
    // Taps fall on frames 100, 700 and so on up to 5500, about 9.4 seconds apart. That is well
    // inside the 50 seconds, and they go on for longer than peer 0 needs to be removed.
    for (uint64_t f = 100; f < 6000; f += 600) script->At(f).Tap(eng::KeyCode::W);
    peers.In(1, [&] { eng::Input::Of(peers.World(1)).SetDriver(std::move(script)); });
    kx_AFK* afk = Find<kx_AFK>(0);
    ASSERT_TRUE(afk->isActiveAndEnabled());
    eng::Text* text = peers.In(0, [] { return kx_UIReferences::Instance()->AFKText.Get(); });
    ASSERT_TRUE(peers.RunUntil([&] { return text->gameObject().activeSelf(); }, 60 * 64));
    double shownAt = peers.World(0).Time().time;
    EXPECT_NEAR(shownAt - afk->lastInput, 50, 0.1);
    // rfind from position 0 is a starts-with test. The text first shows just past 50 seconds, so a
    // little under ten remain and the number begins with 9.9.
    EXPECT_EQ(eng::RichText::Plain(text->text).rfind("You are AFK, you will be kicked in: 9.9", 0), 0u)
        << text->text;
    ASSERT_TRUE(peers.RunUntil([&] { return !InRoom(0); }, 11 * 64));
    EXPECT_NEAR(peers.World(0).Time().time - afk->lastInput, 60, 0.1);
    // The flag is read after the room was left: it outlives the leaving and holds the reason for
    // it.
    EXPECT_TRUE(Find<kx_NetworkGame>(0)->hasAFKKick);
    EXPECT_TRUE(InRoom(1)) << "a player who presses keys stays";
    EXPECT_FALSE(Find<kx_NetworkGame>(1)->hasAFKKick);
}

// The limit is 100 ms. The link first gives 120 ms, then 20 ms so that the pending removal is
// dropped, and then 120 ms again until the player is out.
TEST_F(RoomServicesTest, APingAtTheLimitForElevenSecondsRemovesThePlayerAndADipCancelsIt) {
    Room(2, {}, {{PropertiesKeys::MaxPing, net::Value(100)}});
    peers.Link(1).SetLink({0.06, 0.0, 0.0});  // 120 ms round trips
    kx_PingWatchdog* watchdog = Find<kx_PingWatchdog>(1);
    // The limit comes from the room property that the creator set, so a peer that joined later has
    // it too.
    EXPECT_EQ(watchdog->MaxRoomPing, 100);
    // The first check over the limit schedules the removal; a check under it cancels it.
    ASSERT_TRUE(peers.RunUntil([&] { return watchdog->startKickingByPing; }, 12 * 64));
    EXPECT_TRUE(peers.In(1, [] { return kx_UIReferences::Instance()->PingUI->activeSelf(); }));
    // The first value is the one-way delay in seconds, so this makes round trips of about 20 ms,
    // well under the limit.
    peers.Link(1).SetLink({0.01, 0.0, 0.0});
    ASSERT_TRUE(peers.RunUntil([&] { return !watchdog->startKickingByPing; }, 12 * 64));
    // Twelve seconds are longer than the eleven of the removal, so a schedule that was not really
    // cancelled would have taken the peer out by now.
    peers.Step(12 * 64);
    EXPECT_TRUE(InRoom(1));
    EXPECT_FALSE(Find<kx_NetworkGame>(1)->hasPingKick);

    peers.Link(1).SetLink({0.06, 0.0, 0.0});
    ASSERT_TRUE(peers.RunUntil([&] { return watchdog->startKickingByPing; }, 12 * 64));
    ASSERT_TRUE(peers.RunUntil([&] { return !InRoom(1); }, 12 * 64));
    EXPECT_TRUE(Find<kx_NetworkGame>(1)->hasPingKick);
    EXPECT_TRUE(InRoom(0));
}

namespace {

// The children are read in sibling order, which is the order on the screen. Children without a row
// component are passed over.
std::vector<std::string> RowNames(eng::Transform* panel) {
    std::vector<std::string> names;
    for (eng::Transform* child : panel->children())
        if (auto* row = child->gameObject().GetComponent<kx_PlayerScoreboardUI>())
            names.push_back(eng::RichText::Plain(row->NameText->text));
    return names;
}

}  // namespace

// Peers 0 and 2 are Delta and peer 1 is Recon with a bot beside it, while peer 3 has the team
// "None" and must be counted without getting a row. The board examined is mostly that of peer 1,
// so scores set elsewhere have to arrive first.
TEST_F(RoomServicesTest, TheScoreboardListsTeamsAndBotsByScoreAndCountsSpectators) {
    Room(4, {"Delta", "Recon", "Delta", "None"}, {{PropertiesKeys::GameModeKey, net::Value("TDM")}});
    auto score = [&](int i, int points) {
        peers.In(i, [&] {
            net::Network::SetLocalPlayerProperties({{PropertiesKeys::Score, net::Value(points)}});
        });
    };
    score(0, 30);
    score(2, 50);
    // The roster is set with peer 1 current, and it is peer 1's board that is checked for the bot.
    peers.In(1, [] {
        BotRoster::SetSource([](std::vector<RosterBot>& out) {
            out.push_back({"BOT Sadie", 3, 1, 40, Team::Recon, 0});
            return true;
        });
    });
    peers.Step(80);  // two rebuilds
    kx_Scoreboard* board = Find<kx_Scoreboard>(1);
    EXPECT_EQ(RowNames(board->Team1Panel.Get()), (std::vector<std::string>{"peer2", "peer0"}));
    EXPECT_EQ(RowNames(board->Team2Panel.Get()), (std::vector<std::string>{"BOT Sadie", "peer1"}));
    EXPECT_EQ(board->spectators, 1);
    EXPECT_EQ(eng::RichText::Plain(board->SpectatorsCountText->text), "1 Spectators");

    // Kick buttons: the master sees them on the others' rows only.
    auto kickShown = [&](int viewer, int rowOf) {
        kx_Scoreboard* b = Find<kx_Scoreboard>(viewer);
        // Rows are looked up by actor number; a player without a row counts as one whose button is
        // not shown.
        kx_PlayerScoreboardUI* row = peers.In(viewer, [&] { return b->GetPlayerScoreboardUI(Actor(rowOf)); });
        return row && row->KickButton->gameObject().activeSelf();
    };
    EXPECT_TRUE(kickShown(0, 1));
    EXPECT_FALSE(kickShown(0, 0));
    EXPECT_FALSE(kickShown(1, 0));

    // A switch of team leaves the first panel at the next rebuild and shows in the other after.
    peers.In(0, [] {
        net::Network::SetLocalPlayerProperties({{PropertiesKeys::TeamKey, net::Value("Recon")}});
    });
    // Longer than the other waits, because the move takes two rebuilds: one removes the old row
    // and a later one adds the new.
    peers.Step(140);
    EXPECT_EQ(RowNames(board->Team1Panel.Get()), (std::vector<std::string>{"peer2"}));
    // peer0 brings its 30 points along, so it stands under the bot and above peer1, for whom no
    // score was set.
    EXPECT_EQ(RowNames(board->Team2Panel.Get()), (std::vector<std::string>{"BOT Sadie", "peer0", "peer1"}));

    // A leaver's row goes.
    peers.In(2, [] { net::Network::LeaveRoom(); });
    peers.Step(80);
    EXPECT_TRUE(RowNames(board->Team1Panel.Get()).empty());
}

TEST_F(RoomServicesTest, EqualScoresInOneListPutTheLaterRowAbove) {
    Room(3, {"All", "All", "All"}, {{PropertiesKeys::GameModeKey, net::Value("FFA")}});
    for (int i = 0; i < 3; ++i)
        peers.In(i, [&] {
            // Peer 1 leads with 50 and the other two tie at 30. Of the tied pair, peer2 joined
            // later and is expected above peer0.
            net::Network::SetLocalPlayerProperties({{PropertiesKeys::Score, net::Value(i == 1 ? 50 : 30)}});
        });
    peers.Step(80);
    kx_Scoreboard* board = Find<kx_Scoreboard>(0);
    EXPECT_EQ(RowNames(board->TeamFFAPanel.Get()), (std::vector<std::string>{"peer1", "peer2", "peer0"}));
}

// One kill is seen by its killer, its victim and a bystander. The colours differ between the
// three, so each peer works them out for itself from the teams and its own name.
TEST_F(RoomServicesTest, KillFeedLinesReachEveryPeerInTeamColoursWithTheLocalVictimInGreen) {
    Room(3, {"Delta", "Recon", "Delta"}, {{PropertiesKeys::GameModeKey, net::Value("TDM")}});
    // Everyone saw the others join.
    EXPECT_EQ(Find<kx_KillFeed>(0)->shown.size(), 2u);
    EXPECT_EQ(Find<kx_KillFeed>(0)->shown.back().Killed, "Joined the match");
    auto before = [&](int i) { return Find<kx_KillFeed>(i)->shown.size(); };
    // Peers that joined later saw fewer joins, so the counts are compared with their own earlier
    // values and not with a fixed number.
    size_t b1 = before(1), b2 = before(2);
    peers.In(0, [] { kx_EventHandler::KillEvent("peer0", "peer1", "Killed [M4]", "Delta", 2, 30); });
    peers.Step(10);
    const core::Color team1 = peers.In(1, [] { return kx_GameData::Instance()->Team1Color; });
    const core::Color green = core::Color::green;
    ASSERT_EQ(before(1), b1 + 1);
    // A reference into the peer's list, so it is read before the next event adds a line.
    const KillFeed& victimView = Find<kx_KillFeed>(1)->shown.back();
    EXPECT_EQ(victimView.Killer, "peer0");
    EXPECT_EQ(victimView.HowKill, "Killed [M4]");
    EXPECT_EQ(victimView.KillerColor, team1);
    EXPECT_EQ(victimView.KilledColor, green) << "the local victim";
    const KillFeed& killerView = Find<kx_KillFeed>(0)->shown.back();
    EXPECT_EQ(killerView.KillerColor, green) << "the local killer";
    ASSERT_EQ(before(2), b2 + 1);
    // Peer 2 is on the killer's team but took no part, so it sees the team's colour and not green.
    EXPECT_EQ(Find<kx_KillFeed>(2)->shown.back().KillerColor, team1);
    // The line is on the HUD, newest on top.
    eng::Transform* panel = Find<kx_KillFeed>(1)->FeedPanel.Get();
    auto* top = panel->GetChild(0)->gameObject().GetComponent<kx_KillFeedUI>();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->KillerText->text, "peer0");

    // An empty killer shows the replacement; a leaver gets a line on every peer that stays.
    peers.In(1, [] { kx_EventHandler::KillEvent("", "peer1", "Committed suicide", "Recon", 5, 20); });
    peers.Step(10);
    EXPECT_EQ(Find<kx_KillFeed>(0)->shown.back().Killer, "Unknown");
    peers.In(2, [] { net::Network::LeaveRoom(); });
    peers.Step(20);
    EXPECT_EQ(Find<kx_KillFeed>(0)->shown.back().Killer, "peer2");
    EXPECT_EQ(Find<kx_KillFeed>(0)->shown.back().HowKill, "Left the match");
}

TEST_F(RoomServicesTest, InFreeForAllEveryLineIsWhite) {
    Room(2, {"All", "All"}, {{PropertiesKeys::GameModeKey, net::Value("FFA")}});
    // The call still names a team, and the two peers are the killer and the victim, yet neither
    // the team colour nor the green of the local player may show.
    peers.In(0, [] { kx_EventHandler::KillEvent("peer0", "peer1", "Killed [M4]", "Delta", 2, 30); });
    peers.Step(10);
    for (int i = 0; i < 2; ++i) {
        const KillFeed& line = Find<kx_KillFeed>(i)->shown.back();
        EXPECT_EQ(line.KillerColor, core::Color::white) << i;
        EXPECT_EQ(line.KilledColor, core::Color::white) << i;
    }
}

// The streak is an index that starts at 0 with the first kill. A kill within 7 seconds of the last
// moves it on, up to 7, and a longer pause starts it over.
TEST_F(RoomServicesTest, StreaksAdvanceWithinTheResetTimeAndCapBeforeTheHeadshotEntry) {
    Room(1);
    kx_KillNotifierManager* streaks = Find<kx_KillNotifierManager>(0);
    kx_LocalKillUI* panel = Find<kx_KillFeed>(0)->LocalKillPanel.Get();
    // The wait comes before the kill, so afterSeconds is the gap since the previous one; the
    // single step after it lets the event be handled.
    auto kill = [&](bool headshot, double afterSeconds) {
        peers.Step(static_cast<int>(afterSeconds * 64));
        peers.In(0, [&] { kx_EventHandler::OnKillEvent({"BOT Ada", "M4", headshot, 50}); });
        peers.Step(1);
    };
    kill(false, 0);
    EXPECT_EQ(streaks->Streak, 0);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_EQ(eng::RichText::Plain(panel->ValueText->text), "KILLED IN ACTION");
    EXPECT_EQ(eng::RichText::Plain(panel->ExtraText->text), "M4 +50");
    kill(false, 6);  // inside the 7 s: the streak goes on
    EXPECT_EQ(streaks->Streak, 1);
    // From 1, eight more kills would lead to 9; half a second apart they cannot reset the streak,
    // so 7 is the cap at work.
    for (int k = 0; k < 8; ++k) kill(false, 0.5);
    EXPECT_EQ(streaks->Streak, 7) << "capped at the entry before the headshot's";
    // Quick kills wait their turn in the single local panel, about 3 seconds each.
    EXPECT_GT(Find<kx_KillFeed>(0)->localKillsQueque.size(), 2u);
    // At the cap a headshot leaves the streak alone and shows in the banner instead, which gets a
    // second to come up.
    kill(true, 0.5);
    EXPECT_EQ(streaks->Streak, 7);
    peers.Step(64);
    ASSERT_FALSE(streaks->shownBanners.empty());
    EXPECT_EQ(streaks->shownBanners.back(), "Headshot");
    kill(false, 8.5);  // after the reset time: a new streak
    EXPECT_EQ(streaks->Streak, 0);
}
