// Bots on the peer host: the master simulates them on Harbor and the other peers follow. Statistics,
// slots taken by humans, a change of master, and calls forged by a peer that is not the master.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "apps/kx/GameContent.h"
#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/match/PeerHost.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavWorld.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Types.h"
#include "tests/game/ai/BotArena.h"
#include "tests/game/ai/BotPeers.h"

namespace {

using kxtest::BotPeers;

// How far each bot walked, sampled once a second (a respawn is a jump, not a walk), and the
// longest time it wanted to move and did not.
struct Walks {
    struct Track {
        eng::Vector3 last;
        bool seen = false;
        double walked = 0, stuckFor = 0, worstStuck = 0;
    };
    std::map<std::string, Track> tracks;
    void Sample(const std::vector<kx_AIShooterAgent*>& bots) {
        for (kx_AIShooterAgent* bot : bots) {
            Track& t = tracks[bot->AIName];
            eng::Vector3 p = bot->transform().position();
            if (!t.seen) t.last = p, t.seen = true;
            float moved = eng::Vector3::Distance(p, t.last);
            if (moved < 10) t.walked += moved;
            bool wantsToMove = bot->Agent && bot->Agent->hasPath() &&
                               bot->Agent->remainingDistance() > bot->Agent->stoppingDistance + 0.5f;
            t.stuckFor = wantsToMove && moved < 0.25f ? t.stuckFor + 1 : 0;
            t.worstStuck = std::max(t.worstStuck, t.stuckFor);
            t.last = p;
        }
    }
};

}  // namespace

TEST(BotPeers, EightBotsFightOnHarborAndEveryPeerKeepsTheSameStatistics) {
    BotPeers peers;
    ASSERT_TRUE(peers.Start(2));
    const int master = 0, other = 1;
    ASSERT_EQ(peers.LivingBots(master).size(), 8u);
    ASSERT_EQ(peers.LivingBots(other).size(), 8u);

    Walks walks;
    double worstGap = 0;
    for (int second = 0; second < 120; ++second) {
        peers.Seconds(1);
        walks.Sample(peers.LivingBots(master));
        for (kx_AIShooterAgent* bot : peers.LivingBots(master)) {
            // The other peer shows the same bot close to where the master has it.
            if (kx_AIShooterAgent* copy = peers.BotNamed(other, bot->AIName))
                worstGap = std::max<double>(worstGap, eng::Vector3::Distance(copy->transform().position(),
                                                                             bot->transform().position()));
        }
        if (second == 60) {
            // A late joiner gets the master's table.
            int late = peers.Add();
            ASSERT_TRUE(peers.Enter(late));
            peers.Seconds(3);
            EXPECT_EQ(peers.Stats(late), peers.Stats(master));
        }
    }
    EXPECT_EQ(walks.tracks.size(), 8u);
    for (auto& [name, t] : walks.tracks) {
        EXPECT_GE(t.walked, 30) << name;
        EXPECT_LE(t.worstStuck, 5) << name;
    }
    std::map<Team, int> kills;
    for (const auto& s : peers.Manager(master)->BotsStatistics) kills[s.m_Team] += s.Kills;
    EXPECT_GT(kills[Team::Delta], 0);
    EXPECT_GT(kills[Team::Recon], 0);
    peers.Seconds(0.5);  // the last calls arrive
    EXPECT_EQ(peers.Stats(other), peers.Stats(master));
    EXPECT_EQ(peers.Stats(2), peers.Stats(master));
    EXPECT_LT(worstGap, 3.0) << "the streamed pose follows the master";
}

namespace {

void JoinTeam(BotPeers& peers, int i, const char* team) {
    peers.Host().In(i, [&] {
        net::Table t;
        t.Set(PropertiesKeys::TeamKey, net::Value(std::string(team)));
        net::Network::SetLocalPlayerProperties(t);
    });
}

// The master kills a bot the way another bot's shot would.
void KillBot(BotPeers& peers, int master, kx_AIShooterAgent& bot) {
    peers.Host().In(master, [&] {
        bot.Health()->DoDamage(kx_AIShooterHealth::MaxDamageClaim(), "Vanguard AR",
                               bot.transform().position(), -1, true, Team::None, false);
    });
}

}  // namespace

TEST(BotPeers, AHumanTakesABotSlotAndLeavingFreesIt) {
    BotPeers peers;
    ASSERT_TRUE(peers.Start(2));
    const int master = 0, human = 1;
    kx_AIMananger* m = peers.Manager(master);
    ASSERT_EQ(m->Team1PlayersSlots.size(), 4u);
    std::string displaced = m->Team1PlayersSlots[0].Bot;
    ASSERT_FALSE(displaced.empty());

    JoinTeam(peers, human, "Delta");
    peers.Seconds(0.5);
    for (int i : {master, human}) {
        kx_AIMananger* mi = peers.Manager(i);
        EXPECT_EQ(mi->Team1PlayersSlots[0].Player, "peer1") << i;
        EXPECT_EQ(mi->Team1PlayersSlots[0].Bot, "") << i;
        EXPECT_EQ(mi->FindStats(displaced), nullptr) << "the bot leaves the scoreboard at once, peer " << i;
    }
    // Its body plays on until it dies, and is not respawned.
    kx_AIShooterAgent* bot = peers.BotNamed(master, displaced);
    ASSERT_NE(bot, nullptr);
    KillBot(peers, master, *bot);
    for (int second = 0; second < 12; ++second) {
        peers.Seconds(1);
        EXPECT_EQ(peers.BotNamed(master, displaced), nullptr) << second;
    }
    EXPECT_EQ(peers.StatNames(master).size(), 7u);
    EXPECT_EQ(peers.StatNames(human), peers.StatNames(master));

    // The human leaves: the slot is free, and a new bot takes it.
    peers.Host().In(human, [] { net::Network::LeaveRoom(); });
    peers.Seconds(1);
    EXPECT_EQ(m->Team1PlayersSlots[0].Player, "");
    EXPECT_FALSE(m->Team1PlayersSlots[0].Bot.empty());
    EXPECT_EQ(peers.StatNames(master).size(), 8u);
}

TEST(BotPeers, ANewMasterCarriesOnWithTheSameBots) {
    BotPeers peers;
    ASSERT_TRUE(peers.Start(2));
    const int first = 0, second = 1;
    peers.Seconds(10);
    std::set<std::string> names = peers.StatNames(second);
    ASSERT_EQ(names.size(), 8u);
    ASSERT_EQ(names, peers.StatNames(first));
    // One bot is dead and waiting for its respawn when the master goes.
    kx_AIShooterAgent* victim = peers.LivingBots(first).front();
    std::string victimName = victim->AIName;
    KillBot(peers, first, *victim);
    peers.Seconds(0.5);
    peers.Host().In(first, [] { net::Network::Disconnect(); });
    peers.Seconds(1);
    ASSERT_TRUE(peers.Host().In(second, [] { return net::Network::IsMasterClient(); }));

    Walks walks;
    // Bots die and come back all along; over 30 s none is ever there twice, and all keep their names.
    std::set<std::string> seen;
    for (int s = 0; s < 30; ++s) {
        peers.Seconds(1);
        std::multiset<std::string> living;
        for (auto* b : peers.LivingBots(second)) living.insert(b->AIName);
        for (const auto& n : living) {
            EXPECT_EQ(living.count(n), 1u) << n << " twice at " << s;
            seen.insert(n);
        }
        walks.Sample(peers.LivingBots(second));
    }
    EXPECT_EQ(seen, names) << "the dead bot is back, nobody else is new";
    EXPECT_TRUE(seen.count(victimName));
    EXPECT_EQ(peers.StatNames(second), names);
    for (const auto& n : names)
        EXPECT_GE(walks.tracks[n].walked, 10) << n << ": the new master drives every bot";
}

TEST(BotPeers, BotCallsForgedByAPeerThatIsNotTheMasterAreDropped) {
    BotPeers peers;
    ASSERT_TRUE(peers.Start(2));
    const int master = 0, forger = 1;
    kx_AIShooterAgent* bot = peers.LivingBots(master).front();
    std::string name = bot->AIName;
    int view = peers.Host().In(master,
                               [&] { return kx_NetworkHelper::GetNetworkView(bot->gameObject())->ViewId(); });
    std::string before = peers.Stats(master);
    int health = bot->Health()->Health;

    peers.Host().In(forger, [&] {
        net::NetworkView* manager = kx_NetworkHelper::GetNetworkView(kx_AIMananger::Instance()->gameObject());
        net::NetworkView* body = net::Network::FindView(view);
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(body, nullptr);
        manager->Rpc("SyncBotStat", net::RpcTarget::Others, name, 0, uint8_t{1});  // a death
        manager->Rpc("SyncBotStat", net::RpcTarget::Others, name, 0, uint8_t{2});  // a removal
        manager->Rpc("SyncAllBotsStats", net::RpcTarget::Others, std::string("BOT X,99,0,0,1,5|"));
        body->Rpc("DestroyRpc", net::RpcTarget::Others, eng::Vector3{0, 0, 0});
        body->Rpc("SyncAIWeapon", net::RpcTarget::Others, 0);
        body->Rpc("RpcSync", net::RpcTarget::Others, 1);
        // Damage claimed as a bot's, and as the shot of a body the forger does not own.
        body->Rpc("RpcDoDamage", net::RpcTarget::Others, 50, std::string("x"), eng::Vector3{}, view, true,
                  false);
        body->Rpc("RpcDoDamage", net::RpcTarget::Others, 50, std::string("x"), eng::Vector3{}, view, false,
                  false);
    });
    peers.Seconds(0.5);
    EXPECT_EQ(peers.Stats(master), before);
    EXPECT_EQ(bot->Health()->Health, health);
    EXPECT_FALSE(bot->death);
    EXPECT_EQ(peers.BotNamed(master, name), bot);

    // The one call a non-master may send: the victim's peer credits the bot that killed its player.
    peers.Host().In(forger, [&] {
        net::NetworkView* manager = kx_NetworkHelper::GetNetworkView(kx_AIMananger::Instance()->gameObject());
        manager->Rpc("SyncBotStat", net::RpcTarget::Others, name, 0, uint8_t{0});
    });
    peers.Seconds(0.5);
    EXPECT_EQ(peers.Manager(master)->FindStats(name)->Kills, 1);
}

TEST(BotPeers, BotsAndHumansKillEachOtherAndEveryPeerCreditsTheSame) {
    BotPeers peers;
    ASSERT_TRUE(peers.Start(2));
    const int master = 0, human = 1;
    ASSERT_TRUE(peers.SpawnHuman(human, "Recon"));
    // The human walks into the middle of the map, where the bots fight.
    peers.Host().In(human, [] {
        kx_GameManager::Instance()->OurPlayer->transform().SetPosition({0, 0.1f, 0});
    });
    int32_t actor = peers.Host().In(human, [] { return net::Network::LocalActor(); });
    auto prop = [&](int viewer, bool kills) {
        return peers.Host().In(viewer, [&] {
            const net::Player* p = net::Network::FindPlayer(actor);
            return kills ? PlayerProperties::GetKills(p) : PlayerProperties::GetDeaths(p);
        });
    };
    auto botKills = [&](int viewer) {
        int k = 0;
        for (const auto& s : peers.Manager(viewer)->BotsStatistics) k += s.Kills;
        return k;
    };
    // The human shoots the nearest bot of the other team twice a second, as its weapon would hand
    // a bullet's hit to the bot's hit box; the bots it hurts turn on it.
    auto shoot = [&] {
        peers.Host().In(human, [&] {
            kx_GameManager* gm = kx_GameManager::Instance();
            if (!gm->OurPlayer) return;
            eng::Vector3 me = gm->OurPlayer->transform().position();
            kx_AIShooterAgent* nearest = nullptr;
            for (auto* b : peers.Host().World(human).FindObjectsOfType<kx_AIShooterAgent>())
                if (!b->death && b->AITeam == Team::Delta &&
                    (!nearest || eng::Vector3::Distance(b->transform().position(), me) <
                                     eng::Vector3::Distance(nearest->transform().position(), me)))
                    nearest = b;
            if (!nearest) return;
            DamageData e;
            e.Damage = 10;
            e.From = net::Network::NickName();
            e.Direction = me;
            nearest->GetComponentInChildren<kx_AIHitBox>()->OnBulletHit(e, phys::RaycastHit{});
        });
    };
    int botKillsBefore = botKills(master);
    for (int t = 0; t < 240 && (prop(human, false) < 1 || prop(human, true) < 1); ++t) {
        shoot();
        peers.Seconds(0.5);
    }
    peers.Seconds(1);
    // A bot killed the human: the human's peer counted the death and credited the bot, everywhere.
    EXPECT_GE(prop(human, false), 1);
    EXPECT_EQ(prop(master, false), prop(human, false));
    EXPECT_GT(botKills(master), botKillsBefore);
    // The human killed a bot: its kill and score, seen alike by both peers.
    EXPECT_GE(prop(human, true), 1);
    EXPECT_EQ(prop(master, true), prop(human, true));
    EXPECT_EQ(peers.Stats(human), peers.Stats(master));
}

TEST(BotPeers, ANameTagShowsToTheBotsTeamMatesOnly) {
    BotPeers peers;
    ASSERT_TRUE(peers.Start(2));
    const int master = 0, human = 1;
    ASSERT_TRUE(peers.SpawnHuman(human, "Recon"));
    peers.Seconds(0.5);
    int shown = 0;
    for (auto* bot : peers.LivingBots(human)) {
        ASSERT_TRUE(bot->NameTag);
        EXPECT_EQ(bot->NameTag->gameObject().activeSelf(), bot->AITeam == Team::Recon) << bot->AIName;
        EXPECT_EQ(bot->NameTag->text, bot->AIName);
        shown += bot->NameTag->gameObject().activeSelf() ? 1 : 0;
    }
    EXPECT_GE(shown, 3);  // the Recon bots (the one whose slot the human took may be dead already)
}
