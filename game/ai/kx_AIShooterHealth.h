#pragma once
// A bot's health: damage from bullets and blasts is broadcast by the shooter's peer and applied on
// every peer; at zero the bot dies, its killer is credited and the master announces the death.
#include <string>

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/net/engine/Rpc.h"

class kx_AIShooterAgent;
class kx_AIMananger;
class kx_AIAnimation;

class kx_AIShooterHealth : public kx_NetworkHelper, public net::RpcReceiver {
public:
    int Health = 100;
    eng::AssetId DeathIcon;
    eng::Ref<kx_AIShooterAgent> Agent;
    eng::Ref<kx_AIMananger> AIManager;
    int LastActorEnemy = -1;
    eng::Ref<kx_AIAnimation> AIAnim;
    int m_RepetingDamage = 1;

    bool isDead() const { return m_dead; }
    // Damage from a bullet or a blast, asked for on the shooter's peer: broadcast to every peer.
    // `vi` is the attacker's view (a player's body or a bot), `team` the attacker's team.
    void DoDamage(int damage, const std::string& wn, eng::Vector3 direction, int vi, bool fromBot, Team team,
                  bool ishead);
    void SendHealthTo(int actor);
    // The master announced the death: a peer that missed the damage (a joiner) dies here too.
    void AnnouncedDead();

    void Awake() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;

    void RpcDoDamage(int damage, std::string weaponName, eng::Vector3 direction, int attackerView,
                     bool fromBot, bool headshot, const net::NetworkMessageInfo& info);
    void RpcSync(int health, const net::NetworkMessageInfo& info);

    // The largest damage one call may claim.
    static int MaxDamageClaim();

private:
    void Die(const std::string& weaponName, eng::Vector3 direction, int attackerView, bool fromBot,
             bool headshot, const net::NetworkMessageInfo& info);
    bool m_dead = false;
};

void RegisterAIHealthTypes(eng::ComponentRegistry& registry);
