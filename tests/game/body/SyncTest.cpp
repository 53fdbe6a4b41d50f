// Bodies of several peers in one room on Harbor, given through the team buttons and the character
// choice: what the owner streams reaches the others, only the owner is believed, and team-mates
// never block the local body while enemies do.
#include <gtest/gtest.h>

#include <cmath>

#include "game/body/PlayerState.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/body/kx_NetworkGun.h"
#include "game/body/kx_PlayerSync.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "tests/game/body/BodyPeers.h"

using eng::KeyCode;
using eng::Vector3;
using kxtest::BodyPeers;

namespace {

float Flat(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    d.y = 0;
    return d.magnitude();
}

}  // namespace

TEST(BodySyncTest, RemoteCopyFollowsWithinHalfAMetreOverALossyLinkAndSettlesAfterAStop) {
    BodyPeers peers({.peers = 2, .link = {0.05, 0.0, 0.05}});
    ASSERT_NE(peers.Join(0, 1), nullptr);
    ASSERT_NE(peers.Join(1, 2), nullptr);
    peers.Place(0, {-25, 1.1f, -10}, 90);
    eng::GameObject& body = *peers.Body(0);
    // The owner takes out its secondary weapon (weapon 7 of the default loadout) with key 2.
    peers.Script(0).At(peers.Frame(0) + 1).Tap(KeyCode::Alpha2);
    peers.Seconds(1.0);
    eng::GameObject* copy = peers.Copy(1, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_LT(Flat(copy->transform().position(), body.transform().position()), 0.05f);

    peers.Script(0).At(peers.Frame(0) + 1).Press(KeyCode::W);
    peers.Seconds(1.0);  // up to speed
    float worst = 0;
    for (int i = 0; i < 64 * 3; ++i) {
        peers.host.Step();
        worst = std::max(worst, Flat(copy->transform().position(), body.transform().position()));
    }
    EXPECT_GT(Flat(body.transform().position(), {-25, 0, -10}), 8.0f) << "the owner walked";
    EXPECT_LT(worst, 0.5f);
    auto* sync = copy->GetComponent<kx_PlayerSync>();
    EXPECT_EQ(sync->m_state, static_cast<int>(PlayerState::Walking));
    EXPECT_TRUE(sync->m_grounded);
    EXPECT_EQ(sync->CurNetGun, 7);
    ASSERT_TRUE(sync->CurrenGun);
    EXPECT_EQ(sync->CurrenGun->WeaponID, 7) << "the third-person gun follows the weapon in hand";
    EXPECT_TRUE(sync->CurrenGun->gameObject().activeInHierarchy());
    EXPECT_GT(sync->velocity.magnitude(), 2.0f);

    peers.Script(0).At(peers.Frame(0) + 1).Release(KeyCode::W);
    peers.Seconds(1.5);
    EXPECT_LT(Flat(copy->transform().position(), body.transform().position()), 0.05f);
    EXPECT_NEAR(copy->transform().position().y, body.transform().position().y, 0.05f);
    EXPECT_EQ(sync->m_state, static_cast<int>(PlayerState::Idle));
}

TEST(BodySyncTest, AStreamForgedByAnotherPeerMovesNoCopy) {
    BodyPeers peers({.peers = 3});
    for (int i = 0; i < 3; ++i) ASSERT_NE(peers.Join(i, 1 + i % 2), nullptr);
    peers.Place(0, {-25, 1.1f, -10}, 90);
    peers.Seconds(1.0);
    eng::GameObject* watched = peers.Copy(2, 0);
    ASSERT_NE(watched, nullptr);
    const Vector3 before = watched->transform().position();
    const int id = peers.Body(0)->GetComponent<net::NetworkView>()->ViewId();
    // Peer 1 writes records for peer 0's body: the body in the sky, holding weapon 3.
    const double now = peers.host.In(1, [] { return net::Network::ServerTime(); });
    net::Array forged{net::Value(Vector3{0, 50, 0}),
                      net::Value(eng::Quaternion::identity),
                      net::Value(now),
                      net::Value(Vector3{0, 50, 0}),
                      net::Value(eng::Quaternion::identity),
                      net::Value(int32_t{2}),
                      net::Value(true),
                      net::Value(int32_t{3}),
                      net::Value(int32_t{0}),
                      net::Value(Vector3{})};
    for (int i = 0; i < 20; ++i) {
        peers.host.In(1, [&] { peers.host.Client(1).SendStream(id, forged); });
        peers.host.Step(4);
    }
    EXPECT_LT(Flat(watched->transform().position(), before), 0.05f);
    EXPECT_LT(watched->transform().position().y, 2.0f);
    EXPECT_NE(watched->GetComponent<kx_PlayerSync>()->CurNetGun, 3);
}

namespace {
// Peer 0 walks its body along +x through where peer 1's body stands; how far did it get?
float WalkThrough(BodyPeers& peers) {
    peers.Place(0, {-23, 1.1f, -10}, 90);
    peers.Place(1, {-20, 1.1f, -10}, 0);
    peers.Seconds(0.5);
    const float start = peers.Body(0)->transform().position().x;
    peers.Script(0).At(peers.Frame(0) + 1).Press(KeyCode::W);
    peers.Seconds(2.5);
    peers.Script(0).At(peers.Frame(0) + 1).Release(KeyCode::W);
    peers.Seconds(0.3);
    return peers.Body(0)->transform().position().x - start;
}
}  // namespace

TEST(BodySyncTest, TeamMatesPassThroughEachOtherAfterARespawnAndEnemiesCollide) {
    BodyPeers peers({.peers = 2});
    ASSERT_NE(peers.Join(0, 1), nullptr);
    ASSERT_NE(peers.Join(1, 1), nullptr);
    peers.Seconds(1.5);  // teams are read every second
    EXPECT_GT(WalkThrough(peers), 5.0f) << "a team-mate does not block";

    // A respawn gives peer 0 a new body, which the team-mate must not block either.
    ASSERT_NE(peers.Respawn(0), nullptr);
    peers.Seconds(1.0);
    EXPECT_GT(WalkThrough(peers), 5.0f) << "nor after a respawn";

    // Peer 1 changes team: an enemy now, it blocks again.
    peers.host.In(1, [&] {
        net::Network::SetLocalPlayerProperties(net::Table{{"Team", net::Value("Recon")}});
    });
    peers.Seconds(1.5);
    EXPECT_LT(WalkThrough(peers), 2.5f) << "an enemy blocks";
}
