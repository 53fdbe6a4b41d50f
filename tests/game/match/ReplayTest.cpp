// The peer host replays a match: the same seed gives the same spawns, the same deliveries over a
// jittery, lossy hub and so the same deaths at the same times; another seed does not.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/match/MatchRecord.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "tests/game/match/MatchPeers.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;

struct Played {
    std::vector<std::tuple<double, int32_t, int32_t>> deaths;  // time, killer, victim
    std::vector<float> spawnX;
    bool operator==(const Played&) const = default;
};

Played Play(uint64_t seed) {
    MatchPeers m(MatchOptions{.seed = seed, .link = {0.03, 0.02, 0.1}});
    Played run;
    int a = 0, b = 0;
    EXPECT_TRUE(m.StartTwo(a, b));
    for (int round = 0; round < 3; ++round) {
        for (int i : {a, b})
            if (auto* body = m.Body(i, i)) run.spawnX.push_back(body->transform().position().x);
        for (int i = 0; i < 4; ++i) {
            m.Hit(round % 2 == 0 ? a : b, round % 2 == 0 ? b : a, 25);
            m.RunSeconds(0.25);
        }
        m.RunSeconds(6);  // the respawn
    }
    for (const auto& k : m.Host().In(a, [] { return MatchRecord::Current().kills; }))
        run.deaths.emplace_back(k.time, k.killerActor, k.victimActor);
    return run;
}

TEST(Replay, TheSameSeedPlaysTheSameMatch) {
    const Played first = Play(7), again = Play(7), other = Play(8);
    ASSERT_EQ(first.deaths.size(), 3u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first.spawnX, other.spawnX) << "another seed scatters the spawns elsewhere";
}

}  // namespace
