/*
 * Takes damage for a bot and carries out its death. DoDamage runs on the shooter's peer and
 * broadcasts; every peer then checks the claim in RpcDoDamage, lowers its own Health and calls Die
 * once less than 1 is left. m_dead is a one-way latch that each of these steps tests first, so a
 * bot dies and is credited once per peer. The bookkeeping of a death is split: a player's kill is
 * credited on that player's peer, while bot kills, the death count and the score belong to the
 * master.
 */
#include "game/ai/kx_AIShooterHealth.h"

#include <algorithm>
#include <cmath>

#include "game/ai/kx_AIAnimation.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/core/kx_GameData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

// The floor of 200 holds while the strongest gun deals 50 or less, or when there is no catalogue:
// 40 gives 180 and so 200, while 80 gives 260.
int kx_AIShooterHealth::MaxDamageClaim() {
    // The strongest catalogue weapon on a head box, or a grenade's blast, whichever is more.
    int strongest = 0;
    if (const kx_GameData* data = kx_GameData::Instance())
        for (const kx_GunInfo& gun : data->AllWeapons) strongest = std::max(strongest, gun.Damage);
    return std::max(strongest * 2 + 100, 200);
}

void kx_AIShooterHealth::Awake() {
    if (!Agent) Agent = GetComponent<kx_AIShooterAgent>();
    if (!AIAnim) AIAnim = GetComponentInChildren<kx_AIAnimation>(true);
    if (!AIManager) AIManager = kx_AIMananger::Instance();
}

// Any peer may send RpcDoDamage, because players report their own hits, so that handler checks its
// sender itself. Health values come from the master alone.
void kx_AIShooterHealth::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("RpcDoDamage", &kx_AIShooterHealth::RpcDoDamage);
    rpcs.Add("RpcSync", &kx_AIShooterHealth::RpcSync, net::RpcRule::MasterOnly);
}

void kx_AIShooterHealth::DoDamage(int damage, const std::string& wn, eng::Vector3 direction, int vi,
                                  bool fromBot, Team team, bool ishead) {
    if (m_dead) return;
    // The broadcast does not carry the team, so this rule has to be applied here, before sending.
    if (GetGameMode() == GameMode::TDM && Agent && team == Agent->AITeam) return;  // no friendly fire in TDM
    net::NetworkView* view = GetNetworkView(gameObject());
    if (!view) return;
    view->Rpc("RpcDoDamage", net::RpcTarget::All, damage, wn, direction, vi, fromBot, ishead);
}

void kx_AIShooterHealth::SendHealthTo(int actor) {
    if (net::NetworkView* view = GetNetworkView(gameObject())) view->RpcTo("RpcSync", actor, Health);
}

// Sets the same latch as Die but credits nobody, touches no score and sends nothing, so a death
// learned this way is not counted twice.
void kx_AIShooterHealth::AnnouncedDead() {
    if (m_dead) return;
    m_dead = true;
    Health = 0;
    std::string botName = Agent ? Agent->AIName : gameObject().name();
    if (Agent) Agent->MarkDead();
    gameObject().SetName(botName + " (die)");
}

// Only stores the number; a value of 0 does not start a death here, which is left to Die and
// AnnouncedDead.
void kx_AIShooterHealth::RpcSync(int health, const net::NetworkMessageInfo& info) {
    if (m_dead) return;
    Health = std::clamp(health, 0, 100000);
}

void kx_AIShooterHealth::RpcDoDamage(int damage, std::string weaponName, eng::Vector3 direction,
                                     int attackerView, bool fromBot, bool headshot,
                                     const net::NetworkMessageInfo& info) {
    if (m_dead) return;
    // The claim is checked before anything changes: bots shoot only on the master, and a player
    // may speak only for a body it owns.
    if (damage < 0 || damage > MaxDamageClaim() || !std::isfinite(direction.x) ||
        !std::isfinite(direction.y) || !std::isfinite(direction.z)) {
        core::LogWarning(core::Format("Bot damage of {0} from actor {1} refused.", damage, info.sender));
        return;
    }
    // The view can be gone by now. A bot's hit or a local one still counts then, but a remote
    // player's claim is dropped because its ownership cannot be shown.
    net::NetworkView* attacker = net::Network::FindView(attackerView);
    if (fromBot) {
        if (!info.senderIsMaster) return;
    } else if (!info.isLocal) {
        if (!attacker || attacker->OwnerActor() != info.sender) return;
    }

    Health -= damage;
    // Compare before LastActorEnemy is overwritten, or a change of attacker would go unnoticed.
    if (attackerView != LastActorEnemy && Agent) Agent->personal = false;
    LastActorEnemy = attackerView;
    bool master = isMine();
    if (master && Agent) Agent->OnGetHit(direction);

    kx_AIShooterAgent* agent = Agent.Get();
    eng::Transform* attackerBody = nullptr;
    if (attacker) attackerBody = kx_AIMananger::AimPointOf(attacker->Root());
    if (Health >= 1) {
        // A bot without a target turns on its attacker, never on itself. With one, it switches
        // only when the attacker is more than 7 units nearer: target at 30 and attacker at 20
        // switches, attacker at 25 does not.
        if (agent && attackerBody &&
            attackerBody->root().gameObject().GetComponent<kx_AIShooterAgent>() != agent) {
            if (!agent->Target) {
                agent->Target = attackerBody;
            } else if (agent->Target.Get() != attackerBody) {
                eng::Vector3 me = transform().position();
                float current = eng::Vector3::Distance(me, agent->Target->position());
                float other = eng::Vector3::Distance(me, attackerBody->position());
                if (current - other > 7) agent->Target = attackerBody;
            }
        }
        if (AIAnim) AIAnim->OnGetHit();
        return;
    }
    Die(weaponName, direction, attackerView, fromBot, headshot, info);
}

void kx_AIShooterHealth::Die(const std::string& weaponName, eng::Vector3 direction, int attackerView,
                             bool fromBot, bool headshot, const net::NetworkMessageInfo& info) {
    // Latch first, so that a call coming back from the agent or the manager finds the bot already
    // dead.
    m_dead = true;
    kx_AIShooterAgent* agent = Agent.Get();
    std::string botName = agent ? agent->AIName : gameObject().name();
    if (agent) agent->MarkDead();
    kx_AIMananger* manager = AIManager.Get();
    if (!manager) AIManager = manager = kx_AIMananger::Instance();

    if (!fromBot && info.sender == net::Network::LocalActor() && manager)
        manager->CreditLocalKill(botName, weaponName, headshot);
    // Outside a room there is no master, so the local peer takes that role and the scores still
    // count.
    bool master = net::Network::IsMasterClient() || !net::Network::InRoom();
    if (fromBot && master && manager) {
        net::NetworkView* attacker = net::Network::FindView(attackerView);
        kx_AIShooterAgent* killer = attacker ? attacker->Root().GetComponent<kx_AIShooterAgent>() : nullptr;
        std::string killerName = killer ? killer->AIName : "Unknown";
        manager->SetBotKill(killerName);
        manager->BotKillFeed(killerName, botName, weaponName, killer ? killer->AITeam : Team::None);
        if (killer)
            killer->KillTheTarget(agent ? agent->AimTarget.Get() : nullptr);
        else
            core::LogMessage("Bot can't be found");
    }
    gameObject().SetName(botName + " (die)");
    if (!master || !manager) return;
    manager->SetBotDeath(botName);
    manager->OnBotKilledScore(*this);
    if (agent) manager->OnBotDeath(*agent);
    // Sent last, after the scores are recorded, and buffered so that peers joining later receive
    // it too.
    if (net::NetworkView* view = GetNetworkView(gameObject()))
        view->Rpc("DestroyRpc", net::RpcTarget::AllBuffered, direction);
}

// Agent, AIManager and AIAnim are left out because Awake looks them up when they are unset.
void RegisterAIHealthTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_AIShooterHealth>("kx_AIShooterHealth")
        .Field("Health", &kx_AIShooterHealth::Health)
        .Field("DeathIcon", &kx_AIShooterHealth::DeathIcon)
        .Field("m_RepetingDamage", &kx_AIShooterHealth::m_RepetingDamage);
}
