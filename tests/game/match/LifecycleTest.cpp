// The match's life on several peers: a late joiner's state and clock, the room closing for the
// last 30 seconds, waiting for players, the start from waiting, and the next round.
#include <gtest/gtest.h>

#include <cmath>

#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_RoundTime.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "tests/game/match/MatchPeers.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;
using K = PropertiesKeys;

// A missing HUD or label reads as "(none)", so a comparison fails with a readable text instead of
// following a null pointer.
std::string WaitingText(MatchPeers& m, int i) {
    kx_UIReferences* ui = m.HUD(i);
    return ui && ui->WaitingText ? ui->WaitingText->text : std::string("(none)");
}

// False also when peer i has no HUD or no panel, so a false result alone does not prove that a
// panel was hidden.
bool WaitingShown(MatchPeers& m, int i) {
    kx_UIReferences* ui = m.HUD(i);
    return ui && ui->WaitingPanel && ui->WaitingPanel->activeSelf();
}

// Both passes run the same timeline. In the second one the master leaves with about 40 s to go, so
// its successor has to close the room from its own copy of the clock.
TEST(Lifecycle, ALateJoinerTakesTheStateAndTheClockAndTheRoomClosesForTheLastHalfMinute) {
    for (bool masterLeaves : {false, true}) {
        SCOPED_TRACE(masterLeaves ? "the master leaves first" : "the master stays");
        MatchPeers m(MatchOptions{.roundTime = 60});
        int a = m.AddPeer(), b = m.AddPeer(), c = m.AddPeer();
        ASSERT_TRUE(m.Enter(a));
        EXPECT_EQ(m.GM(a)->GameMatchState, MatchState::Playing);
        EXPECT_TRUE(m.Clock(a)->Initialized);
        m.RunSeconds(20);
        ASSERT_TRUE(m.Enter(b));
        ASSERT_TRUE(m.RunUntil([&] { return m.Clock(b)->Initialized; }));
        EXPECT_EQ(m.GM(b)->GameMatchState, MatchState::Playing);
        m.Step(2);
        EXPECT_NEAR(m.Clock(b)->CurrentTime, m.Clock(a)->CurrentTime, 1.0 / 64) << "one physics step";
        EXPECT_NEAR(m.Clock(a)->CurrentTime, 40, 0.5);
        // The state value alone does not tell where it came from; this log line in b's own world
        // ties it to the master's sync.
        const bool synced = m.Host().In(b, [&] {
            for (const auto& line : m.Host().LogLines(b, core::LogLevel::Message))
                if (line == "Game sync by master, match state: Playing") return true;
            return false;
        });
        EXPECT_TRUE(synced);

        // The peer whose clock and room are read from here on. After leaving, a has no room to
        // ask, so b takes its place.
        int closer = a;
        if (masterLeaves) {
            m.Host().In(a, [] { net::Network::LeaveRoom(); });
            closer = b;
            // Leaving takes a while to reach the others, so the timeline goes on only once b knows
            // that it is the master.
            ASSERT_TRUE(
                m.RunUntil([&] { return m.Host().In(b, [] { return net::Network::IsMasterClient(); }); }));
        }
        m.RunSeconds(8);  // 32 s left: still open
        EXPECT_TRUE(m.Host().In(closer, [] { return net::Network::Room()->isOpen; }));
        m.RunSeconds(3);  // 29 s left
        EXPECT_TRUE(m.Clock(closer)->roomClose);
        // The flag belongs to the local clock. The room's own two properties get four more steps,
        // 62.5 ms, to change.
        m.Step(4);
        EXPECT_FALSE(m.Host().In(
            closer, [] { return net::Network::Room()->isOpen || net::Network::Room()->isVisible; }));
        // Enter is not used for c: it would wait up to 600 frames for a join that is expected to
        // be refused. The request goes out by hand, and after a second c must still be outside.
        ASSERT_TRUE(m.Host().Connect(c));
        m.Host().In(c, [] { net::Network::JoinRoom(MatchPeers::kRoom); });
        m.RunSeconds(1);
        EXPECT_FALSE(m.Host().Client(c).InRoom());
    }
}

// The start depends on where the players stand, not on how many there are: two players in one team
// keep waiting, and b's change of team is what sets the match off.
TEST(Lifecycle, CaptureTheFlagWaitsForBothTeamsThenStartsThreeSecondsAfterTheCall) {
    MatchPeers m(MatchOptions{.mode = GameMode::CTF});
    int a = m.AddPeer(), b = m.AddPeer();
    ASSERT_TRUE(m.Enter(a));
    EXPECT_EQ(m.GM(a)->GameMatchState, MatchState::Waiting);
    EXPECT_EQ(WaitingText(m, a), "WAITING FOR PLAYERS <b>1 OF 2</b>");
    EXPECT_TRUE(WaitingShown(m, a));
    EXPECT_FALSE(m.Clock(a)->Initialized);
    ASSERT_TRUE(m.Spawn(a, 1));
    ASSERT_TRUE(m.Enter(b));
    ASSERT_TRUE(m.Spawn(b, 1));  // the same team: both teams are not filled yet
    m.RunSeconds(0.5);
    EXPECT_EQ(WaitingText(m, a), "WAITING FOR PLAYERS ON BOTH TEAMS");
    EXPECT_EQ(m.GM(a)->GameMatchState, MatchState::Waiting);

    // Kept only to be compared: a later body at another address shows that a was spawned anew.
    kx_PlayerDamageManager* before = m.Body(a, a);
    ASSERT_NE(before, nullptr);
    // Only the team is chosen here. b picks its character at the end, after the start has been
    // checked on a.
    ASSERT_TRUE(m.ChooseTeam(b, 2));
    // The limit of 16 frames is a quarter of a second, so the two waits together use up at most
    // half a second before the timed part below.
    ASSERT_TRUE(m.RunUntil([&] { return WaitingText(m, a) == "Starting Match..."; }, 16));
    EXPECT_TRUE(m.RunUntil([&] { return WaitingText(m, b) == "Starting Match..."; }, 16));
    EXPECT_EQ(m.GM(a)->GameMatchState, MatchState::Starting) << "a match started from waiting stays Starting";
    // 2.5 s from here is still short of the three seconds between call and respawn; the further
    // second makes 3.5 s and is past them.
    m.RunSeconds(2.5);
    EXPECT_EQ(m.Body(a, a), before) << "not yet respawned";
    m.RunSeconds(1);
    // Checked apart from the comparison below, which a null body would pass as well.
    EXPECT_NE(m.Body(a, a), nullptr);
    EXPECT_NE(m.Body(a, a), before) << "spawned again 3 s after the call";
    EXPECT_FALSE(WaitingShown(m, a));
    ASSERT_TRUE(m.PickCharacter(b));
    EXPECT_EQ(m.GM(b)->GameMatchState, MatchState::Starting);
}

// One kill is made in the first round so that there is something to reset; then each peer's own
// copy of the scores, bodies and clock is read after the countdown.
TEST(Lifecycle, InRoundsStyleTheNextRoundStartsCleanAndOnce) {
    MatchPeers m(MatchOptions{.roundTime = 40, .perRound = true});
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    // Four hits of 25 add up to 100. RunSeconds(0.1) comes to 6 steps between them (0.1 * 64 +
    // 0.5, cut to a whole number).
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.Hit(a, b, 25));
        m.RunSeconds(0.1);
    }
    // Read on b, so the kill has already travelled from the shooter to the other peer.
    ASSERT_TRUE(m.RunUntil([&] { return m.Kills(b, a) == 1; }));
    // The next round must start from a later reference than this one.
    const float firstStart = m.Clock(a)->m_Reference;
    m.RunSeconds(40);  // the round is over on both
    EXPECT_TRUE(m.Clock(a)->isFinish);
    EXPECT_TRUE(m.Clock(b)->isFinish);
    // While the round stays over the round-end event repeats, every physics step.
    int ends = 0;
    // Subscribed inside b's world, so the count is of the events raised there.
    m.Host().In(b, [&] { kx_EventHandler::OnRoundEnd().Subscribe([&ends] { ++ends; }); });
    m.RunSeconds(1);
    // A second has 64 steps, so 60 leaves a little slack. With that many events, the single
    // finished round checked below shows that repeats are not counted again.
    EXPECT_GE(ends, 60);
    m.RunSeconds(11);  // the countdown has run out
    for (int i : {a, b}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(m.Clock(i)->isFinish);
        EXPECT_EQ(m.Host().In(i, [] { return MatchRecord::Current().roundsFinished; }), 1);
        EXPECT_EQ(m.Kills(i, a), 0);
        EXPECT_EQ(m.Deaths(i, b), 0);
        EXPECT_EQ(m.Score(i, a), 0);
        EXPECT_EQ(m.RoomInt(i, K::Team1Score), 0);
        // Body passes over dead bodies, so null means that this player has no living body in peer
        // i's world.
        EXPECT_EQ(m.Body(i, a), nullptr);
        EXPECT_EQ(m.Body(i, b), nullptr);
        EXPECT_GT(m.Clock(i)->m_Reference, firstStart);
        EXPECT_TRUE(
            m.Host().In(i, [] { return net::Network::Room()->isOpen && net::Network::Room()->isVisible; }));
    }
    // Exact equality on purpose: both peers must hold the same reference value, not two readings
    // that lie close together.
    EXPECT_EQ(m.Clock(a)->m_Reference, m.Clock(b)->m_Reference);
    // The new round runs its full time and ends once more, once.
    m.RunSeconds(30);
    EXPECT_FALSE(m.Clock(b)->isFinish);
    EXPECT_EQ(m.Host().In(b, [] { return MatchRecord::Current().roundsFinished; }), 1);
}

// Nobody takes a team or spawns, so no one can score and the round runs out with the teams level.
TEST(Lifecycle, EqualTeamScoresAtTimeOutAreWonByNoOne) {
    MatchPeers m(MatchOptions{.roundTime = 40});
    int a = m.AddPeer(), b = m.AddPeer();
    ASSERT_TRUE(m.Enter(a));
    ASSERT_TRUE(m.Enter(b));
    m.RunSeconds(41);
    for (int i : {a, b}) {
        EXPECT_TRUE(m.Clock(i)->isFinish) << i;
        EXPECT_EQ(m.Host().In(i, [] { return MatchRecord::Current().winner; }), "No One") << i;
        EXPECT_EQ(m.HUD(i)->FinalWinnerText->text, "NO ONE WON THIS ROUND!") << i;
    }
}

// Battle royale without its transport plane: the survivors' count, a leaver after the start
// counted as a death, and the last survivor's win.
TEST(Lifecycle, InBattleRoyaleTheLastSurvivorWins) {
    // Enter passes roundTime on as the battle royale countdown too, so these 10 s are what the 12
    // s below outlast.
    MatchPeers m(MatchOptions{.mode = GameMode::BR, .roundTime = 10});
    int a = m.AddPeer(), b = m.AddPeer();
    ASSERT_TRUE(m.Enter(a));
    EXPECT_EQ(m.GM(a)->GameMatchState, MatchState::Waiting);
    ASSERT_TRUE(m.Enter(b));
    ASSERT_TRUE(m.Spawn(a, 0));
    ASSERT_TRUE(m.Spawn(b, 0));
    EXPECT_EQ(m.HUD(a)->TotalAlive->text, "2 Joined");
    m.RunSeconds(12);  // the pre-round countdown runs out: the phase starts, everyone boards
    EXPECT_TRUE(m.Clock(a)->IsBRStarted);
    EXPECT_TRUE(m.Clock(b)->IsBRStarted);
    EXPECT_EQ(m.HUD(a)->TotalAlive->text, "2 Alive");
    // Boarding takes the bodies away, so the win below is decided without a body for a.
    EXPECT_EQ(m.Body(a, a), nullptr);
    m.Host().In(b, [] { net::Network::LeaveRoom(); });
    // 64 frames give the leave one second to be noticed and to end the round.
    ASSERT_TRUE(m.RunUntil([&] { return m.Clock(a)->isFinish; }, 64));
    EXPECT_EQ(m.HUD(a)->BRResultText->text, "WINNER WINNER PIZZA DINNER");
    // The rank is still given out of two although b has left, while the alive count drops to one.
    EXPECT_EQ(m.HUD(a)->BRRankText->text, "#1/2");
    EXPECT_EQ(m.HUD(a)->TotalAlive->text, "1 Alive");
}

}  // namespace
