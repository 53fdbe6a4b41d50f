// The end of a one-round match: the goal ends it on every peer, the results and their save through
// the account object against the real embedded backend, the countdown, the results panel, the
// automatic leave and the fade that waits for the saves.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/kx_GameFinish.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_RoundTime.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "tests/game/match/MatchPeers.h"
#include "tests/support/BackendFixture.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;

TEST(Results, KdrCoinsAndTheClock) {
    struct Kdr {
        int kills, deaths, kdr;
    };
    for (Kdr c : {Kdr{0, 3, -3}, Kdr{0, 0, 0}, Kdr{5, 0, 5}, Kdr{7, 2, 3}, Kdr{1, 4, 0}})
        EXPECT_EQ(kx_GameFinish::KDR(c.kills, c.deaths), c.kdr) << c.kills << "/" << c.deaths;
    struct Coins {
        int total, value, coins;
    };
    for (Coins c : {Coins{1000, 1000, 0}, Coins{1999, 1000, 1}, Coins{2000, 1000, 2}, Coins{0, 1000, 0},
                    Coins{500, 0, 0}})
        EXPECT_EQ(kx_GameFinish::Coins(c.total, c.value), c.coins) << c.total;
    struct Clock {
        float seconds;
        const char* text;
    };
    for (Clock c : {Clock{3599, "59:59"}, Clock{3600, "00:00"}, Clock{125, "02:05"}, Clock{0.2f, "00:01"}})
        EXPECT_EQ(kx_RoundTime::FormatClock(c.seconds), c.text) << c.seconds;
}

std::vector<std::string> Lines(MatchPeers& m, int i, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : m.Host().LogLines(i, core::LogLevel::Message))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

TEST(Results, TheGoalEndsTheMatchEverywhereAndTheResultsAreSavedBeforeTheLobby) {
    kxtest::BackendFixture backend;
    ASSERT_TRUE(backend.Start()) << backend.Error();
    MatchPeers m(MatchOptions{.killGoal = 1});
    int a = m.AddPeer(), b = m.AddPeer();
    ASSERT_TRUE(m.SignIn(a, backend.BaseUrl(), backend.SecretKey(), "resultsa"));
    kx_DataBase* db = m.Host().In(a, [] { return kx_DataBase::Instance(); });
    const int scoreBefore = db->LocalUser->Score, coinsBefore = db->LocalUser->Coins;
    ASSERT_TRUE(m.Enter(a));
    ASSERT_TRUE(m.Enter(b));
    ASSERT_TRUE(m.Spawn(a, 1));
    ASSERT_TRUE(m.Spawn(b, 2));
    m.RunSeconds(20);  // some play time
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.Hit(a, b, 25, i == 3));
    ASSERT_TRUE(m.RunUntil([&] { return m.Clock(a)->isFinish && m.Clock(b)->isFinish; }, 64));
    m.Step(4);  // the master's state call reaches B
    for (int i : {a, b}) {
        EXPECT_EQ(m.GM(i)->GameMatchState, MatchState::Finishing) << i;
        EXPECT_EQ(m.Host().In(i, [] { return MatchRecord::Current().winner; }), "Delta") << i;
        EXPECT_EQ(m.HUD(i)->FinalWinnerText->text, "DELTA WON THIS ROUND!") << i;
        EXPECT_EQ(m.HUD(i)->CountDownText->text, "10") << i;
    }
    // The results of A: one headshot kill (50 + 25), about 20 s played, the match won.
    const MatchResults r = m.Host().In(a, [] { return kx_GameFinish::Instance()->Results(); });
    EXPECT_EQ(r.kills, 1);
    EXPECT_EQ(r.score, 75);
    EXPECT_EQ(r.headshots, 1);
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.total, r.timeScore + 75 + 100);
    EXPECT_EQ(m.Host().In(a, [] { return kx_GameFinish::Instance()->KDRText->text; }),
              "1\n<size=10>KDR</size>");
    // The guest saves nothing; A's saves reach the backend.
    EXPECT_EQ(m.Host().In(b, [] { return kx_DataBase::Instance(); }), nullptr);
    ASSERT_TRUE(m.RunUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !db->IsRunningTask() && !Lines(m, a, "Save Time:").empty() &&
                   !Lines(m, a, "<color=green>User data save!").empty();
        },
        64 * 30));
    EXPECT_EQ(db->LocalUser->Kills, 1);
    EXPECT_EQ(db->LocalUser->Score, scoreBefore + r.total);
    if (r.coins > 0) {
        EXPECT_EQ(db->LocalUser->Coins, coinsBefore + r.coins);
    }

    // The countdown, then the results panel; 60 s later the automatic leave and the fade, which
    // loads the lobby only once no save is in flight.
    m.RunSeconds(9.5);
    EXPECT_FALSE(m.Host().In(a, [] { return kx_GameFinish::Instance()->Content->activeSelf(); }));
    m.RunSeconds(1);
    EXPECT_TRUE(m.Host().In(a, [] { return kx_GameFinish::Instance()->Content->activeSelf(); }));
    m.RunSeconds(59);
    EXPECT_TRUE(m.Host().Client(a).InRoom());
    db->TasksRunning++;  // a save still in flight holds the fade
    m.RunSeconds(4);
    EXPECT_FALSE(m.Host().Client(a).InRoom());
    EXPECT_EQ(m.Host().World(a).ActiveSceneName(), "Arena");
    db->TasksRunning--;
    ASSERT_TRUE(m.RunUntil([&] { return m.Host().World(a).ActiveSceneName() == "MainMenu"; }, 64 * 3));
}

// Leaving by losing the connection saves nothing (nor do a kick, the idle or the ping removal).
TEST(Results, ADisconnectionSavesNothing) {
    kxtest::BackendFixture backend;
    ASSERT_TRUE(backend.Start()) << backend.Error();
    MatchPeers m;
    int a = m.AddPeer(), b = m.AddPeer();
    ASSERT_TRUE(m.SignIn(a, backend.BaseUrl(), backend.SecretKey(), "dropped"));
    kx_DataBase* db = m.Host().In(a, [] { return kx_DataBase::Instance(); });
    ASSERT_TRUE(m.Enter(a));
    ASSERT_TRUE(m.Enter(b));
    ASSERT_TRUE(m.Spawn(a, 1));
    ASSERT_TRUE(m.Spawn(b, 2));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.Hit(a, b, 25));
    ASSERT_TRUE(m.RunUntil([&] { return m.Kills(a, a) == 1; }));
    m.Host().In(a, [] { net::Network::Disconnect(); });
    ASSERT_TRUE(m.RunUntil([&] { return m.Host().World(a).ActiveSceneName() == "MainMenu"; }, 64 * 3));
    m.RunSeconds(2);
    EXPECT_EQ(db->LocalUser->Kills, 0);
    EXPECT_FALSE(db->IsRunningTask());
    EXPECT_TRUE(Lines(m, a, "<color=green>User data save!").empty());
    EXPECT_TRUE(Lines(m, a, "Save Time:").empty());
}

}  // namespace
