// Health across peers: regeneration, and a peer that joins after a body was hurt.
#include <gtest/gtest.h>

#include "game/match/MatchRecord.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "tests/game/match/MatchPeers.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;

TEST(Health, AJoinerTakesTheOwnersHealthAndNoReplayedHitKillsThere) {
    MatchPeers m(MatchOptions{.spawnProtection = 0});
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    const int c = m.AddPeer();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.Hit(a, b, 25));  // 25 left
    m.RunSeconds(0.5);
    EXPECT_FLOAT_EQ(m.Body(b, b)->health, 25);
    m.RunSeconds(10);  // 4 s of waiting, then 3 per second
    const float regenerated = m.Body(b, b)->health;
    EXPECT_GT(regenerated, 40);
    ASSERT_TRUE(m.Hit(a, b, 25));
    ASSERT_TRUE(m.Hit(a, b, 10));
    m.RunSeconds(0.5);
    const float owners = m.Body(b, b)->health;
    EXPECT_GT(owners, 0);

    // Five hits of 25 and one of 10 were dealt in all: replayed on C they would kill B.
    ASSERT_TRUE(m.Enter(c));
    ASSERT_TRUE(m.RunUntil([&] { return m.Body(c, b) != nullptr; }));
    m.RunSeconds(1);
    kx_PlayerDamageManager* seen = m.Body(c, b);
    ASSERT_NE(seen, nullptr) << "B is alive on C";
    EXPECT_NEAR(seen->health, m.Body(b, b)->health, 3.5)
        << "the owner's health, give or take a second of regeneration";
    EXPECT_LT(seen->health, 100);
    EXPECT_TRUE(m.Host().In(c, [] { return MatchRecord::Current().kills.empty(); }));
    EXPECT_EQ(m.Kills(c, a), 0);
    EXPECT_EQ(m.Deaths(c, b), 0);
    (void)owners;
}

}  // namespace
