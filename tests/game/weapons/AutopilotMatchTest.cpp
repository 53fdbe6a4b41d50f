// Four peers on Harbor, each body driven by the player autopilot through the same input a person
// gives (mouse to fire): real weapons, real bullets, and the kills credited to the same actors on
// every peer.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "game/body/autopilot/PlayerAutopilot.h"
#include "game/match/MatchRecord.h"
#include "game/match/PlayerProperties.h"
#include "game/weapons/kx_Gun.h"
#include "platform/engine/input/Input.h"
#include "platform/net/engine/Network.h"
#include "tests/game/body/BodyPeers.h"

using kxtest::BodyPeers;

TEST(AutopilotMatch, FourPeersFireRealWeaponsAndAgreeOnTheKills) {
    constexpr int kPeers = 4;
    BodyPeers p({.peers = kPeers, .seed = 11});
    for (int i = 0; i < kPeers; ++i) ASSERT_NE(p.Join(i, 1 + i % 2), nullptr) << i;
    for (int i = 0; i < kPeers; ++i) {
        eng::World& w = p.host.World(i);
        p.host.In(i, [&] {
            eng::Input::Of(w).SetDriver(
                std::make_unique<PlayerAutopilot>(w, PlayerAutopilotOptions{.seed = 100u + i}));
        });
    }
    int shots = 0;
    for (int second = 0; second < 120; ++second) {
        p.Seconds(1);
        const size_t kills = p.host.In(0, [] { return MatchRecord::Current().kills.size(); });
        if (kills >= 3) break;
    }
    for (int i = 0; i < kPeers; ++i)
        p.host.In(i, [&] {
            for (kx_Gun* g : p.host.World(i).FindObjectsOfType<kx_Gun>(true)) shots += g->ShotsFired();
        });
    EXPECT_GT(shots, 0) << "the autopilots fired";
    // The last kill and its published counts reach every peer (the counts are property echoes,
    // which may take longer than the kill itself on a given trajectory).
    auto published = [&] {
        const std::vector<MatchKillRecord> kills = p.host.In(0, [] { return MatchRecord::Current().kills; });
        std::map<int32_t, int> byActor;
        for (const MatchKillRecord& k : kills)
            if (k.killerActor > 0 && k.killerActor != k.victimActor) ++byActor[k.killerActor];
        bool same = true;
        for (int viewer = 0; viewer < kPeers; ++viewer)
            p.host.In(viewer, [&] {
                for (const net::Player& pl : net::Network::Players())
                    same = same && PlayerProperties::GetKills(&pl) == byActor[pl.actor];
            });
        return same;
    };
    p.Seconds(1);
    for (int second = 0; second < 5 && !published(); ++second) p.Seconds(1);

    const std::vector<MatchKillRecord> seen = p.host.In(0, [] { return MatchRecord::Current().kills; });
    ASSERT_GE(seen.size(), 1u) << "somebody was killed by a weapon";
    for (int i = 1; i < kPeers; ++i) {
        const std::vector<MatchKillRecord> other = p.host.In(i, [] { return MatchRecord::Current().kills; });
        ASSERT_EQ(other.size(), seen.size()) << "peer " << i;
        for (size_t k = 0; k < seen.size(); ++k) {
            EXPECT_EQ(other[k].killerActor, seen[k].killerActor) << "peer " << i << ", kill " << k;
            EXPECT_EQ(other[k].victimActor, seen[k].victimActor) << "peer " << i << ", kill " << k;
            EXPECT_EQ(other[k].gunID, seen[k].gunID) << "peer " << i << ", kill " << k;
            EXPECT_EQ(other[k].headshot, seen[k].headshot) << "peer " << i << ", kill " << k;
        }
    }
    // Each player's published kills are the kills credited to its actor, as every peer sees them.
    std::map<int32_t, int> credited;
    for (const MatchKillRecord& k : seen)
        if (k.killerActor > 0 && k.killerActor != k.victimActor) ++credited[k.killerActor];
    for (int viewer = 0; viewer < kPeers; ++viewer)
        p.host.In(viewer, [&] {
            for (const net::Player& pl : net::Network::Players())
                EXPECT_EQ(PlayerProperties::GetKills(&pl), credited[pl.actor]) << "viewer " << viewer;
        });
}
