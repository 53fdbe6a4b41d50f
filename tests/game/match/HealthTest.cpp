// Health across peers: regeneration, and a peer that joins after a body was hurt.
#include <gtest/gtest.h>

#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/kx_DamageIndicator.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Graphic.h"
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

TEST(Health, TheDirectionOfAHitAndTheHealthShowOnTheVictimsHud) {
    struct Case {
        const char* name;
        eng::Vector3 fromLocal;  // where the shot came from, relative to the victim, in its view
        float roll;              // the indicator's roll
    };
    const Case cases[] = {{"ahead", {0, 0, 10}, 0},
                          {"right", {10, 0, 0}, -90},
                          {"left", {-10, 0, 0}, 90},
                          {"behind", {0, 0, -10}, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Vector3 body{0, 0, 0}, forward{0, 0, 1};
        EXPECT_NEAR(kx_DamageIndicator::Offset(body + c.fromLocal, body, forward), -c.roll, 0.01f);
    }
    MatchPeers m;
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    kx_UIReferences* ui = m.HUD(b);
    ASSERT_TRUE(ui->DamageIndicator);
    auto* indicator = ui->DamageIndicator->GetComponent<kx_DamageIndicator>();
    ASSERT_NE(indicator, nullptr);
    const eng::Vector3 victim = m.Body(b, b)->transform().position();
    ASSERT_TRUE(m.Hit(a, b, 40, false, 0, victim + eng::Vector3{0, 0, 10}));
    ASSERT_TRUE(m.RunUntil([&] { return indicator->alpha > 0; }, 8));
    m.Step();
    EXPECT_GT(indicator->alpha, 2.9f);
    EXPECT_FLOAT_EQ(indicator->Picture->color.a, 1);
    EXPECT_EQ(ui->HealthText->text, "60<size=12>/100</size>");
    EXPECT_GT(ui->DamageAlpha->color.a, 0);
    m.RunSeconds(2.5);
    EXPECT_NEAR(indicator->Picture->color.a, 0.5f, 0.05f) << "fading over the third second";
    m.RunSeconds(1);
    EXPECT_FLOAT_EQ(indicator->Picture->color.a, 0);
    // The overlay wears off with the damage taken: 40 points make 8 seconds.
    EXPECT_GT(ui->DamageAlpha->color.a, 0);
    m.RunSeconds(5);
    EXPECT_FLOAT_EQ(ui->DamageAlpha->color.a, 0);
    // A hit on someone else turns nothing on this HUD.
    ASSERT_TRUE(m.Hit(b, a, 10, false, 0, victim));
    m.RunSeconds(0.2);
    EXPECT_FLOAT_EQ(indicator->alpha, 0);
}

}  // namespace
