// Bots alone with their peer (the master): population and slots, the weapon's pacing, magazine and
// reload, statistics records, and a short fight on the test arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/ai/kx_AICovertPointManager.h"
#include "game/ai/kx_AIGrenade.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/ai/kx_AIShooterWeapon.h"
#include "game/match/BotRoster.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/net/engine/Network.h"
#include "tests/game/ai/BotArena.h"

using kxtest::BotArena;
using kxtest::BotArenaOptions;

namespace {

// Gives each test its own data directory. Call it only while a test runs, since there is no
// current test info outside one.
BotArenaOptions Named(BotArenaOptions o) {
    o.name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return o;
}

// A room setting and the bots expected per team. In a free-for-all all of them count under none
// and slotsPerTeam is 0.
struct PopulationCase {
    GameMode mode;
    int maxPlayers;
    int delta, recon, none;
    size_t slotsPerTeam;
};

class Population : public ::testing::TestWithParam<PopulationCase> {};

}  // namespace

// The peer has not picked a team, so it takes no place from the bots: 10 players in TDM still
// means 5 and 5.
TEST_P(Population, TheMasterFillsTheRoomHalfPerTeam) {
    const PopulationCase& c = GetParam();
    BotArena arena(Named({.mode = c.mode, .maxPlayers = c.maxPlayers}));
    arena.Step(4);
    std::map<Team, int> teams;
    for (kx_AIShooterAgent* bot : arena.Bots()) {
        // A team without bots reads as 0 from the map, which is what the cases with no bots on a
        // side compare against.
        ++teams[bot->AITeam];
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(bot->AIName.rfind("BOT ", 0), 0u) << bot->AIName;
        EXPECT_EQ(bot->gameObject().name(), bot->AIName);
    }
    EXPECT_EQ(teams[Team::Delta], c.delta);
    EXPECT_EQ(teams[Team::Recon], c.recon);
    EXPECT_EQ(teams[Team::None], c.none);
    kx_AIMananger* m = arena.Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Team1PlayersSlots.size(), c.slotsPerTeam);
    EXPECT_EQ(m->Team2PlayersSlots.size(), c.slotsPerTeam);
    // One record per bot, whatever its team: the CTF room of 7 has 3 + 3 + 0 = 6.
    EXPECT_EQ(m->BotsStatistics.size(), static_cast<size_t>(c.delta + c.recon + c.none));
    // The match screens see the same bots through the roster.
    std::vector<RosterBot> roster;
    BotRoster::Get(roster);
    EXPECT_EQ(roster.size(), m->BotsStatistics.size());
}

// Team rooms halve the player count and round down: 7 gives 3 a side and leaves one place empty, 1
// gives no bots. Only the free-for-all fills all 10 places.
INSTANTIATE_TEST_SUITE_P(Rooms, Population,
                         ::testing::Values(PopulationCase{GameMode::TDM, 10, 5, 5, 0, 5},
                                           PopulationCase{GameMode::FFA, 10, 0, 0, 10, 0},
                                           PopulationCase{GameMode::TDM, 1, 0, 0, 0, 0},
                                           PopulationCase{GameMode::CTF, 7, 3, 3, 0, 3}));

namespace {

// A bot of the arena with its target set to another bot standing still in the open.
struct Duel {
    // The room must hold at least two bots, or at() throws. The steps come first because the
    // manager spawns the bots during them. Positions are set before LookAt, which turns the
    // shooter by where both stand, 6 units apart.
    explicit Duel(BotArenaOptions o) : arena(o) {
        arena.Step(4);
        auto bots = arena.Bots();
        shooter = bots.at(0);
        victim = bots.at(1);
        // Other bots are switched off so that they neither shoot nor stand in the way; a
        // free-for-all of 2 has none.
        for (size_t i = 2; i < bots.size(); ++i) bots[i]->gameObject().SetActive(false);
        for (auto* b : {shooter, victim}) {
            b->SetEnabled(false);  // no decisions of their own: the test fires
            b->ObstacleBetweenTarget = false;
        }
        shooter->transform().SetPosition({0, 0, -10});
        victim->transform().SetPosition({0, 0, -4});
        shooter->transform().LookAt(victim->transform().position());
        // The target is the victim's AimTarget, not its root transform. It and the front flag are
        // set by hand because the disabled agent picks no target.
        shooter->Target = victim->AimTarget;
        shooter->playerInFront = true;
        weapon = shooter->Weapon();
    }
    // Owns the world the pointers below lead into. They stay on the bodies picked at the start:
    // after a respawn, ask the manager for the new body.
    BotArena arena;
    kx_AIShooterAgent* shooter = nullptr;
    kx_AIShooterAgent* victim = nullptr;
    kx_AIShooterWeapon* weapon = nullptr;
};

}  // namespace

// Tries to fire on each frame for a minute and measures the time between the shots that really
// went out. Each case gets a new duel, so no timer carries over.
TEST(BotWeapon, PacingByReason) {
    struct Case {
        kx_AIShooterWeapon::FireReason reason;
        bool inFront;
        // A maxGap of 0 stands for no shots at all.
        float minGap, maxGap;  // seconds between shots, in units of AttackRate
    };
    // Forced and Normal both run with nobody in front: the first must keep its pace, the second
    // must stay silent.
    for (const Case& c : {Case{kx_AIShooterWeapon::FireReason::Normal, true, 1, 1},
                          Case{kx_AIShooterWeapon::FireReason::OnMove, false, 2, 5},
                          Case{kx_AIShooterWeapon::FireReason::Forced, false, 1, 1},
                          Case{kx_AIShooterWeapon::FireReason::Normal, false, 0, 0}}) {
        Duel d(Named({.mode = GameMode::FFA, .maxPlayers = 2}));
        ASSERT_NE(d.weapon, nullptr);
        ASSERT_NE(d.weapon->Weapon(), nullptr);
        d.weapon->Grenades = 0;
        // With a shot every 3 s at most, a minute uses about 20 rounds, so 1000 keep a reload from
        // stretching a gap.
        d.weapon->m_AIWeapons[static_cast<size_t>(d.weapon->WeaponID)].Bullets = 1000;
        d.weapon->bullets = 1000;
        d.weapon->m_AIWeapons[static_cast<size_t>(d.weapon->WeaponID)].AttackRate = 3;
        d.shooter->playerInFront = c.inFront;
        std::vector<double> shots;
        for (int frame = 0; frame < 64 * 60; ++frame) {
            // Fire may decline, so a shot is recognised by the counter going up and not by the
            // call.
            int before = d.weapon->ShotsFired();
            d.weapon->Fire(c.reason);
            if (d.weapon->ShotsFired() > before) shots.push_back(eng::Time::time());
            d.weapon->FollowingShoots = 0;  // no burst pauses: pacing only
            d.arena.Step();
        }
        if (c.maxGap == 0) {
            EXPECT_TRUE(shots.empty()) << "Normal needs a player in front";
            continue;
        }
        // Three shots give two gaps to check. Even at the slowest pace, 5 x 3 = 15 s, they fit in
        // the minute.
        ASSERT_GE(shots.size(), 3u);
        for (size_t i = 1; i < shots.size(); ++i) {
            double gap = shots[i] - shots[i - 1];
            // Shots fall on frames, so a gap may be one frame short or two long. OnMove at rate 3
            // must land between 6 s and 15 s, give or take that.
            EXPECT_GE(gap, c.minGap * 3 - 1.0 / 64) << static_cast<int>(c.reason);
            EXPECT_LE(gap, c.maxGap * 3 + 1.0 / 32) << static_cast<int>(c.reason);
        }
    }
}

// Holds the trigger down through one magazine and times the pause between shot 30 and shot 31.
TEST(BotWeapon, AMagazineEmptiesThenReloadsBeforeTheNextShot) {
    Duel d(Named({.mode = GameMode::FFA, .maxPlayers = 2}));
    ASSERT_NE(d.weapon->Weapon(), nullptr);
    // A reference, so the changes reach the weapon itself. Thirty rounds at 0.1 s take about 3 s,
    // well inside the 20 s limit.
    auto& gun = d.weapon->m_AIWeapons[static_cast<size_t>(d.weapon->WeaponID)];
    gun.Bullets = 30;
    gun.AttackRate = 0.1f;
    d.weapon->bullets = 30;
    d.weapon->Grenades = 0;
    // The target must outlive all 30 hits, or the firing would end before the magazine does.
    d.victim->Health()->Health = 1000000;
    // Frame numbers, with -1 for what has not happened yet; the loop ends once reloaded is set.
    int firstShot = -1, emptyAt = -1, reloaded = -1;
    for (int frame = 0; frame < 64 * 20 && reloaded < 0; ++frame) {
        int before = d.weapon->ShotsFired();
        d.weapon->FollowingShoots = 0;
        d.weapon->Fire(kx_AIShooterWeapon::FireReason::Forced);
        if (d.weapon->ShotsFired() > before && firstShot < 0) firstShot = frame;
        if (d.weapon->ShotsFired() == 30 && emptyAt < 0) emptyAt = frame;
        if (emptyAt >= 0 && d.weapon->ShotsFired() == 31) reloaded = frame;
        if (emptyAt >= 0) {
            // Both sides are false during the reload and turn true together. That works because
            // Fire is tried before this check, so the frame that first sees the finished reload
            // also has shot 31.
            EXPECT_EQ(d.weapon->ShotsFired() > 30, d.weapon->Reloads() == 1)
                << "no shot before the reload ends";
        }
        d.arena.Step();
    }
    ASSERT_GE(emptyAt, 0);
    ASSERT_GE(reloaded, 0);
    EXPECT_FALSE(d.weapon->canFire && d.weapon->bullets == 0);
    // 0.25 s, then 0.5 s per reload sound.
    double reload = 0.25 + 0.5 * static_cast<double>(gun.ReloadAudio.size());
    // Three reload sounds, for example, make 0.25 + 1.5 = 1.75 s, or 112 frames. The upper bound
    // adds 0.1 s, the gun's AttackRate, and two frames.
    EXPECT_GE((reloaded - emptyAt) / 64.0, reload - 1.0 / 64);
    EXPECT_LE((reloaded - emptyAt) / 64.0, reload + 0.1 + 1.0 / 32);
}

// Follows one kill from the shots through both bots' records to the respawn. Burst pauses stay in
// force here, and the loop gives up after 30 s.
TEST(BotWeapon, ShotsHurtTheTargetBotUntilItDies) {
    Duel d(Named({.mode = GameMode::FFA, .maxPlayers = 2}));
    d.weapon->Grenades = 0;
    auto& gun = d.weapon->m_AIWeapons[static_cast<size_t>(d.weapon->WeaponID)];
    gun.AttackRate = 0.25f;
    // Copied while the bot lives, as its record and its next body are both looked up by this name.
    std::string victimName = d.victim->AIName;
    for (int frame = 0; frame < 64 * 30 && !d.victim->death; ++frame) {
        d.weapon->Fire(kx_AIShooterWeapon::FireReason::Forced);
        d.arena.Step();
    }
    EXPECT_TRUE(d.victim->death);
    // The marker goes on the object's name only; the record is still found under the plain name.
    EXPECT_EQ(d.victim->gameObject().name(), victimName + " (die)");
    const auto* killer = d.arena.Manager()->FindStats(d.shooter->AIName);
    const auto* killed = d.arena.Manager()->FindStats(victimName);
    ASSERT_NE(killer, nullptr);
    ASSERT_NE(killed, nullptr);
    EXPECT_EQ(killer->Kills, 1);
    EXPECT_EQ(killer->Score, 50);
    EXPECT_EQ(killed->Deaths, 1);
    // The dead bot comes back under its name after the respawn time, in a new body.
    int oldView = killed->ViewID;
    // 5.5 s is 352 steps. The record is looked up again afterwards, since the manager may change
    // its list meanwhile.
    d.arena.Seconds(5.5);
    killed = d.arena.Manager()->FindStats(victimName);
    ASSERT_NE(killed, nullptr);
    EXPECT_NE(killed->ViewID, oldView);
    // Going through the record's ViewID proves that it points to the new body and not to the dead
    // one.
    kx_AIShooterAgent* back = d.arena.Manager()->GetBot(killed->ViewID);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->AIName, victimName);
    EXPECT_FALSE(back->death);
}

// The list and the index are cleared together, so that WeaponID does not point into an empty list.
// FirePoint then falls back to the bot's own object.
TEST(BotWeapon, WithoutGunsABotNeitherChoosesNorFires) {
    Duel d(Named({.mode = GameMode::FFA, .maxPlayers = 2}));
    d.weapon->m_AIWeapons.clear();
    d.weapon->WeaponID = -1;
    for (int i = 0; i < 64; ++i) {
        d.weapon->Fire(kx_AIShooterWeapon::FireReason::Forced);
        d.arena.Step();
    }
    EXPECT_EQ(d.weapon->ShotsFired(), 0);
    EXPECT_EQ(d.weapon->FirePoint().gameObject().name(), d.shooter->gameObject().name());
}

// A record is name, kills, deaths, score, team and view, parted by commas and closed by a bar. The
// count ParseStats returns is that of the records it accepted.
TEST(BotStatistics, RecordsRoundTripAndMalformedOnesAreSkipped) {
    BotArena arena(Named({.mode = GameMode::TDM, .maxPlayers = 4}));
    arena.Step(4);
    kx_AIMananger* m = arena.Manager();
    ASSERT_EQ(m->BotsStatistics.size(), 4u);
    // Kills and score get different values, so fields written in the wrong order would show.
    m->BotsStatistics[0].Kills = 3;
    m->BotsStatistics[0].Score = 150;
    std::string text = m->StatsText();
    const auto& first = m->BotsStatistics[0];
    EXPECT_EQ(text.substr(0, text.find('|') + 1), first.Name + ",3,0,150," +
                                                      std::to_string(static_cast<int>(first.m_Team)) + "," +
                                                      std::to_string(first.ViewID) + "|");
    // A copy, because ParseStats replaces the list; the reference taken above is not used after
    // it.
    auto before = m->BotsStatistics;
    EXPECT_EQ(m->ParseStats(text), 4);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(m->BotsStatistics[i].Name, before[i].Name);
        EXPECT_EQ(m->BotsStatistics[i].Kills, before[i].Kills);
        EXPECT_EQ(m->BotsStatistics[i].ViewID, before[i].ViewID);
    }
    // Short records, numbers that are not numbers and empty records are skipped, not thrown.
    EXPECT_EQ(m->ParseStats("BOT A,1,2,3,1,5|BOT B,1,2|BOT C,x,2,3,1,6||BOT D,0,0,0,2,7|,1,1,1,1,1|"), 2);
    // B is too short, C has a letter for its kills, one record is empty and the last has no name.
    // Only A and D remain, so D sits at index 1.
    EXPECT_EQ(m->BotsStatistics[1].Name, "BOT D");
    EXPECT_EQ(m->BotsStatistics[1].m_Team, Team::Recon);
    EXPECT_EQ(m->ParseStats(""), 0);
}

TEST(BotNames, MoreBotsThanNamesFallBackToNumbers) {
    BotArena arena(Named({.mode = GameMode::FFA, .maxPlayers = 3}));
    arena.Step(2);
    kx_AIMananger* m = arena.Manager();
    // With a single name in the pool, the first spawn uses it up and the second needs the
    // fallback. The test asks only for the prefix and for a different name.
    m->BotsNames = {"Sadie"};
    kx_AIShooterAgent* a = m->SpawnBot(Team::None);
    kx_AIShooterAgent* b = m->SpawnBot(Team::None);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->AIName, "BOT Sadie");
    EXPECT_EQ(b->AIName.rfind("BOT ", 0), 0u);
    EXPECT_NE(a->AIName, b->AIName);
    // A name that contains "die" is still an enemy; only the death marker takes a bot out.
    arena.Step(2);
    std::vector<eng::Ref<eng::Transform>> enemies;
    // The first bot's name ends in the same letters as the death marker, so a plain search for
    // them would drop it from the enemies.
    m->GetOtherBots(*b, Team::None, enemies);
    EXPECT_TRUE(
        std::any_of(enemies.begin(), enemies.end(), [&](auto& t) { return t.Get() == a->AimTarget.Get(); }));
}

// Covers a real throw, a replayed one and the damage formula by itself.
TEST(BotGrenade, OnlyTheThrowersCopyHurtsAndTheBlastFallsOffWithDistance) {
    Duel d(Named({.mode = GameMode::FFA, .maxPlayers = 2}));
    d.victim->Health()->Health = 100000;  // the bullets of the burst must not kill it first
    d.victim->transform().SetPosition({0, 0, 8});
    d.shooter->transform().SetPosition({0, 0, -8});
    d.shooter->Target = d.victim->AimTarget;
    auto& gun = d.weapon->m_AIWeapons[static_cast<size_t>(d.weapon->WeaponID)];
    gun.Bullets = 1000;
    d.weapon->bullets = 1000;
    // A long burst at a target 16 units away: the grenade chance comes up.
    for (int frame = 0; frame < 64 * 120 && d.weapon->GrenadesThrown() == 0; ++frame) {
        // Set anew on each frame: the burst count keeps the burst long, and a zero attackTime
        // lifts the wait between shots, so each frame is another chance for a throw.
        d.weapon->FollowingShoots = 6;
        d.weapon->attackTime = 0;
        d.weapon->Fire(kx_AIShooterWeapon::FireReason::Forced);
        d.arena.Step();
    }
    ASSERT_EQ(d.weapon->GrenadesThrown(), 1);
    // The throw takes one from the stock, which began at 3.
    EXPECT_EQ(d.weapon->Grenades, 2);
    // Read after the throw and before the blast. Fire is not called again, so the four seconds
    // show what the grenade does.
    int before = d.victim->Health()->Health;
    d.arena.Seconds(4);
    EXPECT_LT(d.victim->Health()->Health, before) << "the lob lands by the target and its blast hurts";

    // The replayed copy of another peer's throw deals nothing.
    d.victim->Health()->Health = 100000;
    net::NetworkMessageInfo fromMaster;
    // The handler is called directly, so the sender has to be filled in by hand as the master.
    fromMaster.senderIsMaster = true;
    d.weapon->FireGrenadeRPC(d.weapon->GetVelocity(d.victim->transform().position()), {0, 0, 1}, fromMaster);
    d.arena.Seconds(4);
    EXPECT_EQ(d.victim->Health()->Health, 100000);

    kx_AIGrenade blast;
    blast.explosionDamage = 50;
    blast.explosionRadius = 50;
    // The damage falls in a straight line to zero at the radius: at 25 of 50 it is 50 x (1 -
    // 25/50) = 25. Beyond the radius it stays at 0 and does not go negative.
    EXPECT_EQ(blast.DamageAt(25), 25);
    EXPECT_EQ(blast.DamageAt(0), 50);
    EXPECT_EQ(blast.DamageAt(50), 0);
    EXPECT_EQ(blast.DamageAt(80), 0);
}

// A room of 2 has one bot per team. The Recon one is killed in Delta's name, so only Team1Score
// may move, and only in TDM.
TEST(BotDeath, ScoresForTheOtherTeamInTeamDeathmatchOnly) {
    struct Case {
        GameMode mode;
        int team1Score;
    };
    for (Case c : {Case{GameMode::TDM, 1}, Case{GameMode::CTF, 0}, Case{GameMode::CP, 0}}) {
        BotArena arena(Named({.mode = c.mode, .maxPlayers = 2}));
        arena.Step(4);
        kx_AIShooterAgent* recon = nullptr;
        for (auto* b : arena.Bots())
            if (b->AITeam == Team::Recon) recon = b;
        ASSERT_NE(recon, nullptr) << ToString(c.mode);
        // The largest claim kills in one call, so no second hit can add to the score.
        recon->Health()->DoDamage(kx_AIShooterHealth::MaxDamageClaim(), "Vanguard AR", {}, -1, true,
                                  Team::Delta, false);
        arena.Step(4);
        EXPECT_TRUE(recon->death) << ToString(c.mode);
        const net::CurrentRoom* room = net::Network::Room();
        // A score that was never written reads as 0, so modes that leave the property out pass as
        // well.
        EXPECT_EQ(room->properties.GetInt("Team1Score", 0), c.team1Score) << ToString(c.mode);
        EXPECT_EQ(room->properties.GetInt("Team2Score", 0), 0) << ToString(c.mode);
    }
}

TEST(BotCover, WithoutCoverPointsABotChasesItsTargetOrStaysOnItsWay) {
    Duel d(Named({.mode = GameMode::FFA, .maxPlayers = 2}));
    // A copy of the list, so destroying the points does not disturb the loop over it.
    auto covers = kx_AICovertPointManager::AllCovers();
    for (auto& c : covers)
        if (c) d.arena.World().DestroyImmediate(c->gameObject());
    d.arena.Step();
    ASSERT_TRUE(kx_AICovertPointManager::AllCovers().empty());
    // Hit with a target: no cover to take, so it goes for the target.
    d.shooter->AgentState = AIAgentState::Patroling;
    d.shooter->OnGetHit(d.victim->transform().position());
    EXPECT_EQ(d.shooter->AgentState, AIAgentState::Searching);
    EXPECT_TRUE(d.shooter->personal);
    // Hit without one: the destination stays as it is.
    d.shooter->Target.Reset();
    d.shooter->AgentState = AIAgentState::Patroling;
    // The destination is noted before the hit, which comes from another place; with no target and
    // no cover the bot must not turn towards it.
    eng::Vector3 before = d.shooter->Agent->destination();
    d.shooter->OnGetHit({5, 0, 5});
    EXPECT_EQ(d.shooter->Agent->destination(), before);
}
