// Damage and kill credit across peers: scripted hits through the damage manager of the body, on
// the peer host.
#include <gtest/gtest.h>

#include "game/match/MatchRecord.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/net/engine/Network.h"
#include "tests/game/match/MatchPeers.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;
using K = PropertiesKeys;

// A (Delta) and B (Recon) in a TDM room, both with a body.
struct TwoPeers {
    explicit TwoPeers(MatchOptions o = {}) : m(o) {
        a = m.AddPeer();
        b = m.AddPeer();
        EXPECT_TRUE(m.Enter(a));
        EXPECT_TRUE(m.Enter(b));
        EXPECT_TRUE(m.Spawn(a, 1));
        EXPECT_TRUE(m.Spawn(b, 2));
        m.RunSeconds(0.5);
    }
    MatchPeers m;
    int a = 0, b = 0;
};

TEST(Kill, FourHitsOfTwentyFiveKillOnEveryPeerAndCreditTheShooter) {
    struct Case {
        bool headshot;
        int score;
    };
    for (Case c : {Case{false, 50}, Case{true, 75}}) {
        TwoPeers p;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(p.m.Hit(p.a, p.b, 25, c.headshot && i == 3)) << i;
            p.m.RunSeconds(0.1);
        }
        p.m.RunSeconds(1);
        for (int viewer : {p.a, p.b}) {
            EXPECT_EQ(p.m.Kills(viewer, p.a), 1) << viewer;
            EXPECT_EQ(p.m.Score(viewer, p.a), c.score) << viewer;
            EXPECT_EQ(p.m.Deaths(viewer, p.b), 1) << viewer;
            EXPECT_EQ(p.m.RoomInt(viewer, K::Team1Score), 1) << viewer;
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
