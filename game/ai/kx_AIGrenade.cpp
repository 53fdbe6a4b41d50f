/*
 * Times a thrown grenade and applies its blast once. SetUp copies the shot and the thrower's
 * identity in, Start schedules Explode from the fuse, and Explode damages bots itself before
 * handing the blast to the manager for human bodies. A copy marked isNetwork skips all damage and
 * is just destroyed. SetUp has to run before Start, because the fuse is read there.
 */
#include "game/ai/kx_AIGrenade.h"

#include <algorithm>
#include <set>

#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/ai/kx_AIShooterWeapon.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

void kx_AIGrenade::SetUp(const AIShotData& shot, const kx_AIShooterAgent& thrower, int viewID) {
    isNetwork = shot.isNetwork;
    explosionDamage = shot.Damage;
    // The shot can shorten the fuse but not lengthen it: with a fuse of 2.5, a LifeTime of 1 gives
    // 1, while 4 or 0 leaves 2.5.
    Fuse = shot.LifeTime > 0 ? std::min(shot.LifeTime, Fuse) : Fuse;
    WeaponName = shot.WeaponName;
    AIViewID = viewID;
    AITeam = thrower.AITeam;
    BotName = thrower.AIName;
}

int kx_AIGrenade::DamageAt(float distance) const {
    // The negated test also rejects a NaN radius, and a zero radius never reaches the division
    // below.
    if (!(explosionRadius > 0) || distance >= explosionRadius) return 0;
    // With damage 100 and radius 6, a distance of 1.5 gives 100 * 4.5 / 6 = 75; the fraction is
    // cut off.
    int d = static_cast<int>(explosionDamage * (explosionRadius - distance) / explosionRadius);
    return std::clamp(d, 0, static_cast<int>(explosionDamage));
}

void kx_AIGrenade::Start() {
    Invoke("Explode", Fuse, [this] { Explode(); });
}

void kx_AIGrenade::Explode() {
    if (m_exploded) return;
    m_exploded = true;
    eng::Vector3 at = transform().position();
    if (!isNetwork) {
        kx_AIMananger* manager = kx_AIMananger::Instance();
        bool teams = manager && !manager->isOneTeamMode();
        std::set<kx_AIShooterHealth*> hit;  // one blast per bot, whatever number of hit boxes it has
        for (phys::Collider* c : phys::Physics::OverlapSphere(at, explosionRadius)) {
            if (!c->gameObject().CompareTag("AI")) continue;
            auto* box = c->gameObject().GetComponent<kx_AIHitBox>();
            kx_AIShooterHealth* health =
                box ? box->AI.Get() : c->gameObject().GetComponentInParent<kx_AIShooterHealth>();
            // The insert both tests and marks the bot, so its further hit boxes are skipped.
            // Distance is measured to the health object, so which box came first does not matter.
            if (!health || health->isDead() || !hit.insert(health).second) continue;
            if (teams && health->Agent && health->Agent->AITeam == AITeam) continue;
            int damage = DamageAt(eng::Vector3::Distance(at, health->transform().position()));
            if (damage <= 0) continue;
            health->DoDamage(damage, "[Explode]", at, AIViewID, true, AITeam, false);
            ++m_victims;
        }
        if (manager) manager->OnBotBlast(*this, at);
    }
    world().Destroy(gameObject());
}

void RegisterAIGrenadeTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_AIGrenade>("kx_AIGrenade")
        .Field("Fuse", &kx_AIGrenade::Fuse)
        .Field("explosionDamage", &kx_AIGrenade::explosionDamage)
        .Field("explosionRadius", &kx_AIGrenade::explosionRadius);
}
