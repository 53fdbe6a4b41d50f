/*
 * Packs one hit into a DamageData record and passes it to the damage manager, which Awake looks up
 * among the parents when the reference is empty.
 */
#include "game/match/kx_BodyPart.h"

#include "game/match/kx_PlayerDamageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/net/engine/Network.h"

void kx_BodyPart::Awake() {
    if (!HealtScript)
        HealtScript =
            eng::Ref<kx_PlayerDamageManager>(gameObject().GetComponentInParent<kx_PlayerDamageManager>());
}

bool kx_BodyPart::GetDamage(float damage, const std::string& t_from, DamageCause cause,
                            eng::Vector3 direction, int weapon_ID) {
    kx_PlayerDamageManager* manager = HealtScript.Get();
    if (!manager) return false;
    DamageData e;
    // A hit of 20 with a multiplier of 5 sends 25, and the default 0 leaves the damage as it came.
    e.Damage = damage + multiplier;
    e.From = t_from;
    e.Cause = cause;
    e.Direction = direction;
    e.isHeadShot = TakeHeatShot;
    e.GunID = weapon_ID;
    // Without a local player, Actor keeps its default value.
    if (net::Network::LocalPlayer()) e.Actor = net::PlayerRef{net::Network::LocalActor()};
    return manager->GetDamage(e);
}
