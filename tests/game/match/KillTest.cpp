// Damage and kill credit across peers: scripted hits through the damage manager of the body, on
// the peer host.
#include <gtest/gtest.h>

#include <cmath>

#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "tests/game/match/MatchPeers.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;
using K = PropertiesKeys;

// A (Delta) and B (Recon) in a TDM room, both with a body.
struct TwoPeers {
    // m is built before the body runs, and StartTwo then fills in a and b. EXPECT is used because
    // the ASSERT macros return from the function, which a constructor does not allow.
    explicit TwoPeers(MatchOptions o = {}) : m(o) { EXPECT_TRUE(m.StartTwo(a, b)); }
    MatchPeers m;
    int a = 0, b = 0;
};

// Four hits of 25 use up the 100 points of health. The kill, death, score and team point must then
// agree on the shooter's peer and on the victim's.
TEST(Kill, FourHitsOfTwentyFiveKillOnEveryPeerAndCreditTheShooter) {
    struct Case {
        bool headshot;
        int score;
    };
    // A kill is worth 50 and a headshot 75. Each case starts its own pair of peers, so the totals
    // begin at zero.
    for (Case c : {Case{false, 50}, Case{true, 75}}) {
        TwoPeers p;
        for (int i = 0; i < 4; ++i) {
            // Just the last hit carries the headshot flag, as it is the one that kills and so
            // decides the bonus.
            ASSERT_TRUE(p.m.Hit(p.a, p.b, 25, c.headshot && i == 3)) << i;
            p.m.RunSeconds(0.1);
        }
        p.m.RunSeconds(1);
        for (int viewer : {p.a, p.b}) {
            EXPECT_EQ(p.m.Kills(viewer, p.a), 1) << viewer;
            EXPECT_EQ(p.m.Score(viewer, p.a), c.score) << viewer;
            EXPECT_EQ(p.m.Deaths(viewer, p.b), 1) << viewer;
            EXPECT_EQ(p.m.RoomInt(viewer, K::Team1Score), 1) << viewer;
            // The record is copied out while the viewer's world is current, since each peer keeps
            // its own.
            auto kills = p.m.Host().In(viewer, [] { return MatchRecord::Current().kills; });
            ASSERT_EQ(kills.size(), 1u) << viewer;
            EXPECT_EQ(kills[0].killerActor, p.m.Actor(p.a));
            EXPECT_EQ(kills[0].victimActor, p.m.Actor(p.b));
            EXPECT_EQ(kills[0].headshot, c.headshot);
        }
        EXPECT_EQ(p.m.GM(p.a)->Headshots, c.headshot ? 1 : 0);
    }
}

}  // namespace

namespace {

// One hit of 25 is tried under different rules: it either lands on both peers, leaving 75, or on
// neither, leaving 100.
TEST(Kill, HitsAreIgnoredOnATeamMateInsideProtectionAndWhileWaiting) {
    struct Case {
        const char* name;
        MatchOptions options;
        int teamOfB;
        double waitBefore;  // seconds after both spawned
        bool lands;
    };
    const Case cases[] = {
        {"an enemy", {}, 2, 0.5, true},
        {"a team-mate, friendly fire off", {}, 1, 0.5, false},
        {"a team-mate, friendly fire on", {.friendlyFire = true}, 1, 0.5, true},
        {"inside spawn protection", {.spawnProtection = 3}, 2, 1, false},
        {"after spawn protection", {.spawnProtection = 3}, 2, 3.5, true},
        {"free for all", {.mode = GameMode::FFA}, 0, 0.5, true},
        {"while waiting", {.mode = GameMode::CTF}, 1, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchPeers m(c.options);
        int a = m.AddPeer(), b = m.AddPeer();
        ASSERT_TRUE(m.Enter(a));
        ASSERT_TRUE(m.Enter(b));
        // Free for all has no teams, so both players spawn with 0 there; elsewhere A is on team 1
        // and the case picks the team of B.
        ASSERT_TRUE(m.Spawn(a, c.options.mode == GameMode::FFA ? 0 : 1));
        ASSERT_TRUE(m.Spawn(b, c.teamOfB));
        m.RunSeconds(c.waitBefore);
        // The result is not asserted, since several cases expect a refusal; the health read below
        // decides.
        m.Hit(a, b, 25);
        m.RunSeconds(0.25);
        for (int viewer : {a, b}) EXPECT_EQ(m.Body(viewer, b)->health, c.lands ? 75 : 100) << viewer;
    }
}

// A peer that bends the damage call: the receivers check the amount, who may cause what, and
// whom the kill is credited to.
TEST(Kill, ReceiversCheckTheSenderTheCauseAndTheAmount) {
    struct Case {
        const char* name;
        float damage;
        DamageCause cause;
        bool applied;
    };
    // The last three cases have ordinary amounts and fail on the cause alone: B may not report a
    // fall for A's body, and the zone and the bots are the master's to report.
    const Case cases[] = {
        {"a plain hit", 25, DamageCause::Player, true},
        {"not a number", std::nanf(""), DamageCause::Player, false},
        {"negative", -50, DamageCause::Player, false},
        {"beyond every weapon", 1000, DamageCause::Player, false},
        {"a fall on someone else's body", 30, DamageCause::FallDamage, false},
        {"the zone from a peer that is not the master", 30, DamageCause::Map, false},
        {"a bot's bullet from a peer that is not the master", 30, DamageCause::Bot, false},
    };
    // The owner's own long fall is beyond every cap, and still kills.
    {
        TwoPeers p;
        kx_PlayerDamageManager* own = p.m.Body(p.a, p.a);
        ASSERT_NE(own, nullptr);
        // The owner reports the fall on its own body, so 5000 passes, although 1000 from another
        // player is refused in the table below.
        ASSERT_TRUE(p.m.Host().In(p.a, [&] { return own->GetFallDamage(5000); }));
        ASSERT_TRUE(p.m.RunUntil([&] { return p.m.Deaths(p.b, p.a) == 1; }, 64));
        // The death is A's own doing, so B must not gain a kill from it.
        EXPECT_EQ(p.m.Kills(p.b, p.b), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPeers p;
        // B's peer (not the master) sends the call on A's body directly, around GetDamage.
        kx_PlayerDamageManager* target = p.m.Body(p.b, p.a);
        ASSERT_NE(target, nullptr);
        // The call goes straight to every receiver and skips what GetDamage does on the sending
        // side, so a refusal can only come from the receivers.
        p.m.Host().In(p.b, [&] {
            kx_NetworkHelper::GetNetworkView(target->gameObject())
                ->Rpc("SyncDamage", net::RpcTarget::All, c.damage, std::string("peer0"), c.cause,
                      eng::Vector3{0, 0, 0}, false, 0, net::PlayerRef{net::Network::LocalActor()});
        });
        p.m.RunSeconds(0.25);
        // A plain hit leaves 75. NaN compares false with every limit, so a simple range check
        // could let it through; health turned into NaN would not equal 100 and would fail here.
        EXPECT_EQ(p.m.Body(p.a, p.a)->health, c.applied ? 100 - c.damage : 100);
    }
}

TEST(Kill, TwoPlayersWithOneNicknameEachKeepTheirOwnCredit) {
    MatchPeers m;
    int a = m.AddPeer(), b = m.AddPeer(), c = m.AddPeer();
    // Set before the peers enter, so that the room knows C by this name from the start.
    m.Host().Client(c).SetNickname("peer0");  // the same nickname as A
    for (int i : {a, b, c}) ASSERT_TRUE(m.Enter(i));
    ASSERT_TRUE(m.Spawn(a, 1));
    ASSERT_TRUE(m.Spawn(b, 2));
    ASSERT_TRUE(m.Spawn(c, 1));
    m.RunSeconds(0.5);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.Hit(c, b, 25));
        m.RunSeconds(0.1);
    }
    m.RunSeconds(1);
    // Read on A and on B, neither of which fired: the credit follows the actor number, and A's own
    // count stays at zero.
    EXPECT_EQ(m.Kills(a, c), 1);
    EXPECT_EQ(m.Kills(a, a), 0) << "A shares C's nickname, not its kill";
    EXPECT_EQ(m.Kills(b, c), 1);
}

// Each kill adds one to a score that the whole room shares. If both were worked out from the same
// old value 0, the second write would repeat the 1 and a point would be lost.
TEST(Kill, TwoKillsInOneFrameFromTwoPeersBothCountForTheTeam) {
    MatchPeers m;
    int a = m.AddPeer(), b = m.AddPeer(), c = m.AddPeer(), d = m.AddPeer();
    for (int i : {a, b, c, d}) ASSERT_TRUE(m.Enter(i));
    ASSERT_TRUE(m.Spawn(a, 1));
    ASSERT_TRUE(m.Spawn(b, 1));
    ASSERT_TRUE(m.Spawn(c, 2));
    ASSERT_TRUE(m.Spawn(d, 2));
    m.RunSeconds(0.5);
    // Three rounds deal 75 to each victim, so both stand at 25 and the next hit on either one
    // kills.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m.Hit(a, c, 25));
        ASSERT_TRUE(m.Hit(b, d, 25));
        m.RunSeconds(0.1);
    }
    // The last hits leave in the same frame, from two peers.
    ASSERT_TRUE(m.Hit(a, c, 25));
    ASSERT_TRUE(m.Hit(b, d, 25));
    m.RunSeconds(1);
    for (int viewer : {a, b, c, d}) EXPECT_EQ(m.RoomInt(viewer, K::Team1Score), 2) << viewer;
}

}  // namespace

namespace {

// A nickname is the player's own text: it is a format argument and plain text, never a format or
// markup of ours.
TEST(Kill, ANicknameIsNeverReadAsAFormatOrAsMarkup) {
    // Free for all is used because its HUD shows the name of the leading player, and B leads after
    // the one kill.
    MatchPeers m(MatchOptions{.mode = GameMode::FFA});
    int a = m.AddPeer(), b = m.AddPeer();
    // The name holds two format placeholders, one with a number format, and an opening bold tag,
    // so either kind of misreading would change the text.
    m.Host().Client(b).SetNickname("{0}{1:N2}<b>x");
    ASSERT_TRUE(m.Enter(a));
    ASSERT_TRUE(m.Enter(b));
    ASSERT_TRUE(m.Spawn(a, 0));
    ASSERT_TRUE(m.Spawn(b, 0));
    m.RunSeconds(0.5);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.Hit(b, a, 25));
    m.RunSeconds(1);
    const std::string star = m.HUD(a)->FFAScoreText->text;
    // A zero-width space after the angle bracket breaks the tag while the braces come through
    // unchanged; PlainText takes the space out again, so the name reads as typed.
    EXPECT_NE(star.find("{0}{1:N2}<\u200Bb>x"), std::string::npos) << star;
    EXPECT_NE(m.HUD(a)->FFAScoreText->PlainText().find("{0}{1:N2}<b>x"), std::string::npos)
        << "shown as typed";
}

}  // namespace
