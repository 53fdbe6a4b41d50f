// The autopilot player on Harbor, with the body the team buttons and the character choice gave it:
// it goes places, is never stuck for long, takes the ladder to the deck, and plays the same way
// again from the same seed, on keys and mouse or on the touch controls.
#include <gtest/gtest.h>

#include <vector>

#include "game/body/autopilot/PlayerAutopilot.h"
#include "game/body/kx_FirstPersonController.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "tests/game/body/BodyPeers.h"

using eng::Vector3;
using kxtest::BodyPeers;

namespace {

PlayerAutopilot& Drive(BodyPeers& peers, int peer, PlayerAutopilotOptions options) {
    eng::World& world = peers.host.World(peer);
    auto pilot = std::make_unique<PlayerAutopilot>(world, std::move(options));
    PlayerAutopilot& ref = *pilot;
    eng::Input::Of(world).SetDriver(std::move(pilot));
    return ref;
}

struct PilotRun {
    PlayerAutopilotStats stats;
    std::vector<Vector3> path;  // the body's position every second
};

PilotRun Play(bool touch, uint64_t seed, double seconds, std::vector<Vector3> destinations = {}) {
    BodyPeers peers({.peers = 1, .seed = seed, .mobile = touch});
    EXPECT_NE(peers.Join(0, 1), nullptr);
    PlayerAutopilot& pilot = Drive(peers, 0, {.seed = seed, .touch = touch, .destinations = destinations});
    PilotRun run;
    for (int s = 0; s < static_cast<int>(seconds); ++s) {
        peers.Seconds(1.0);
        if (eng::GameObject* body = peers.Body(0)) run.path.push_back(body->transform().position());
    }
    run.stats = pilot.Stats();
    return run;
}

class AutopilotTest : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(AutopilotTest, GoesToFivePlacesInAMinuteAndIsNeverStuckForThreeSeconds) {
    PilotRun run = Play(GetParam(), 3, 60);
    EXPECT_GE(run.stats.destinationsReached, 5);
    EXPECT_LT(run.stats.longestStuck, 3.0);
    EXPECT_GT(run.stats.distanceWalked, 60.0f);
    // Distinct places: the positions it passed spread over the map.
    float spread = 0;
    for (const Vector3& a : run.path)
        for (const Vector3& b : run.path) spread = std::max(spread, (a - b).magnitude());
    EXPECT_GT(spread, 20.0f);
}

TEST_P(AutopilotTest, TakesTheLadderWhenToldToGoToTheDeck) {
    PilotRun run = Play(GetParam(), 5, 40, {{15, 3.64f, 14}});
    EXPECT_GE(run.stats.ladderClimbs, 1);
    ASSERT_FALSE(run.path.empty());
}

INSTANTIATE_TEST_SUITE_P(Body, AutopilotTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "KeysAndMouse"; });

TEST(AutopilotSeedTest, TheSameSeedPlaysTheSameWay) {
    PilotRun a = Play(false, 11, 20);
    PilotRun b = Play(false, 11, 20);
    ASSERT_EQ(a.path.size(), b.path.size());
    for (size_t i = 0; i < a.path.size(); ++i) EXPECT_LT((a.path[i] - b.path[i]).magnitude(), 1e-4f) << i;
    EXPECT_EQ(a.stats.destinationsReached, b.stats.destinationsReached);
}
