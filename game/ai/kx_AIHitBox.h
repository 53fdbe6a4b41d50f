#pragma once
// One ragdoll body of a bot: what bullets and blasts hit. Tagged "AI"; a head box gives headshots.
#include <string>

#include "game/weapons/kx_BulletTarget.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"

namespace phys {
class Collider;
}
class kx_AIShooterHealth;
class kx_AIShooterWeapon;

class kx_AIHitBox : public eng::Behaviour, public kx_BulletTarget {
public:
    eng::Ref<kx_AIShooterHealth> AI;
    eng::Ref<phys::Collider> m_Collider;
    bool isHead = false;

    void Awake() override;
    // A bot's shot struck this box.
    void OnHit(float damage, const std::string& weaponName, eng::Vector3 from,
               const kx_AIShooterWeapon& shooter);
    // A player's bullet or knife struck this box (on the shooter's peer).
    bool OnBulletHit(const DamageData& damage, const phys::RaycastHit& hit) override;
};

void RegisterAIHitBoxTypes(eng::ComponentRegistry& registry);
