// Falls on Harbor in a match: the damage manager of the body takes the fall damage on every peer.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/body/kx_FirstPersonController.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "tests/game/body/BodyPeers.h"

using kxtest::BodyPeers;

TEST(FallTest, ATwelveMetreFallCostsFivePerMetreOnEveryPeerAndAStepDownNothing) {
    BodyPeers peers({.peers = 2});
    ASSERT_NE(peers.Join(0, 1), nullptr);
    ASSERT_NE(peers.Join(1, 2), nullptr);
    peers.Seconds(4.0);  // the round starts and spawn protection ends
    auto health = [&](int on) {
        eng::GameObject* copy = on == 0 ? peers.Body(0) : peers.Copy(on, 0);
        return copy ? copy->GetComponent<kx_PlayerDamageManager>()->health : -1.0f;
    };
    ASSERT_FLOAT_EQ(health(0), 100);
    // A small drop: off a crate-high ledge, 0.5 m.
    peers.Place(0, {-25, 1.58f, -10}, 90);
    peers.Seconds(1.0);
    EXPECT_FLOAT_EQ(health(0), 100);
    EXPECT_FLOAT_EQ(health(1), 100);
    // Twelve metres, 5 a metre: 60.
    peers.Place(0, {-25, 13.08f, -10}, 90);
    float lowest[2] = {100, 100};  // the owner's health regenerates afterwards
    for (int i = 0; i < 64 * 3; ++i) {
        peers.host.Step();
        for (int on = 0; on < 2; ++on) lowest[on] = std::min(lowest[on], health(on));
    }
    // The fall is measured from where the flight began (the first step after the move still
    // pressed the body to the ground), about 12 m; 5 health a metre.
    const float fall = peers.Controller(0)->fallDistance;
    EXPECT_NEAR(fall, 12.0f, 0.3f);
    EXPECT_NEAR(lowest[0], 100 - 5 * fall, 0.1f);
    EXPECT_NEAR(lowest[1], 100 - 5 * fall, 0.1f);
}
