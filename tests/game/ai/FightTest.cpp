// Bots fighting on a shipped map for two simulated minutes.
#include <gtest/gtest.h>

#include <map>

#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterWeapon.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "tests/game/ai/BotArena.h"

using kxtest::BotArena;

// Samples the bots once a second for 120 seconds, then judges the totals. A bot must have covered
// at least 30 m and never had more than five stuck samples in a row.
TEST(BotFight, EightBotsOnHarborMoveAndBothTeamsScore) {
    BotArena arena({.scene = "Harbor", .mode = GameMode::TDM, .maxPlayers = 8, .name = "fight"});
    arena.Step(4);
    ASSERT_EQ(arena.Bots().size(), 8u);
    struct Track {
        eng::Vector3 last;
        double walked = 0;
        double stuckFor = 0, worstStuck = 0;
    };
    std::map<std::string, Track> tracks;
    for (int second = 0; second < 120; ++second) {
        arena.Seconds(1);
        for (kx_AIShooterAgent* bot : arena.Bots()) {
            if (bot->death) continue;
            Track& t = tracks[bot->AIName];
            eng::Vector3 p = bot->transform().position();
            // The first sample only sets the starting point. Without it, the distance from the
            // map's origin to the bot would count as walked.
            if (t.walked == 0 && t.last == eng::Vector3::zero) t.last = p;
            float moved = eng::Vector3::Distance(p, t.last);
            t.walked += moved;
            // Standing still counts as stuck only while a path leaves more than 0.5 m beyond the
            // stopping distance. Three samples of 0.1 m on such a path give stuckFor 3, and one of
            // 0.3 m sets it back to 0.
            bool wantsToMove = bot->Agent && bot->Agent->hasPath() &&
                               bot->Agent->remainingDistance() > bot->Agent->stoppingDistance + 0.5f;
            t.stuckFor = wantsToMove && moved < 0.25f ? t.stuckFor + 1 : 0;
            t.worstStuck = std::max(t.worstStuck, t.stuckFor);
            t.last = p;
        }
    }
    std::map<Team, int> kills;
    for (const auto& s : arena.Manager()->BotsStatistics) kills[s.m_Team] += s.Kills;
    EXPECT_EQ(tracks.size(), 8u);
    for (auto& [name, t] : tracks) {
        EXPECT_GE(t.walked, 30) << name;
        EXPECT_LE(t.worstStuck, 5) << name;
    }
    EXPECT_GT(kills[Team::Delta], 0);
    EXPECT_GT(kills[Team::Recon], 0);
}
