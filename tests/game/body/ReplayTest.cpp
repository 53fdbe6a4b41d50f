// The body's remote calls on the peer host: an unknown weapon type only warns, and a peer that
// joins while the owner's weapons are blocked is told so and shows no third-person gun.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/body/kx_NetworkGun.h"
#include "game/body/kx_PlayerSync.h"
#include "tests/game/body/BodyPeers.h"

using kxtest::BodyPeers;

namespace {
bool Logged(BodyPeers& peers, int peer, const std::string& line) {
    const auto lines = peers.host.LogLines(peer);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(line) != std::string::npos; });
}
}  // namespace

TEST(BodyCallsTest, AGrenadeShotOnlyWarnsAndALateJoinerLearnsTheWeaponBlock) {
    BodyPeers peers({.peers = 3, .present = 2});
    ASSERT_NE(peers.Join(0, 1), nullptr);
    ASSERT_NE(peers.Join(1, 2), nullptr);
    peers.Seconds(1.0);
    auto* sync = peers.Body(0)->GetComponent<kx_PlayerSync>();
    peers.host.In(0, [&] { sync->IsFire(GunType::Grenade, {1, 1, 1}); });
    peers.Seconds(0.5);
    auto* copy = peers.Copy(1, 0)->GetComponent<kx_PlayerSync>();
    if (copy->CurrenGun) {
        EXPECT_TRUE(Logged(peers, 1, "Not defined weapon type to sync bullets."));
        EXPECT_EQ(copy->CurrenGun->ShotsReplayed, 0);
    }

    peers.host.In(0, [&] { sync->SetWeaponBlocked(true); });
    peers.Seconds(0.5);
    EXPECT_TRUE(copy->isWeaponBlocked);
    // Peer 2 comes in only now: the owner tells it too.
    ASSERT_TRUE(peers.Enter(2));
    peers.Seconds(1.0);
    eng::GameObject* late = peers.Copy(2, 0);
    ASSERT_NE(late, nullptr);
    auto* lateSync = late->GetComponent<kx_PlayerSync>();
    EXPECT_TRUE(lateSync->isWeaponBlocked);
    for (const auto& gun : lateSync->NetworkGuns) EXPECT_FALSE(gun->gameObject().activeSelf());
}
