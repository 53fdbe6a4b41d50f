/*
 * Flies a pooled bullet from SetUp to a hit or its expiry. SetUp must run after the transform is
 * placed, since it reads the start point and heading from there. OnUpdate then advances m_newPos,
 * tests the stretch from m_oldPos to it, and either ends the flight through Impact or leaves the
 * visible move to OnAfterFrame.
 */
#include "game/weapons/kx_Bullet.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/weapons/WeaponLinks.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Effects.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

// Everything a former flight left behind is overwritten here, hasHit above all: while it is set,
// OnUpdate does nothing.
void kx_Bullet::SetUp(const BulletData& data) {
    m_data = data;
    hasHit = false;
    damage = data.Damage;
    impactForce = data.ImpactForce;
    maxInaccuracy = data.MaxSpread;
    variableInaccuracy = data.Spread;
    speed = data.Speed;
    shooterPosition = data.Position;
    weaponName = data.WeaponName;
    weaponID = data.WeaponID;
    isNetwork = data.isNetwork;
    m_hitName.clear();

    core::Random& random = world().Random();
    // Both factors scale the offset: a MaxSpread of 2 with a Spread of 0.5 gives a value from -1
    // to 1.
    const float dx = random.Range(-maxInaccuracy, maxInaccuracy) * variableInaccuracy;
    const float dy = random.Range(-maxInaccuracy, maxInaccuracy) * variableInaccuracy;
    // This vector is added to the velocity, so it acts as a speed: at speed 300 with dx 0.5 the
    // bullet moves 301 units forward and 0.5 sideways per second.
    direction = transform().TransformDirection(eng::Vector3{dx, dy, 1});
    velocity = transform().forward() * speed;
    m_oldPos = m_newPos = transform().position();
    m_expires = eng::Time::time() + kLifeTime;
    const kx_GameData* game = kx_GameData::Instance();
    if (auto* trail = GetComponent<eng::TrailRenderer>()) trail->emitting = game && game->BulletTracer;
}

void kx_Bullet::OnDisable() {
    m_expires = 0;
}

void kx_Bullet::OnUpdate() {
    if (hasHit) return;
    if (eng::Time::time() >= m_expires) {
        gameObject().SetActive(false);
        return;
    }
    const float dt = static_cast<float>(eng::Time::deltaTime());
    // With time stopped there is no step to test, and the bullet waits where it is.
    if (dt <= 0) return;
    m_newPos += (velocity + direction) * dt;
    const eng::Vector3 step = m_newPos - m_oldPos;
    const float length = step.magnitude();
    phys::RaycastHit hit;
    // The length test comes first because the direction is found by dividing by it.
    if (length > 0 && Cast(step / length, length, hit)) {
        m_newPos = hit.point;
        transform().SetPosition(m_newPos);
        Impact(hit);
        hasHit = true;
        gameObject().SetActive(false);
        return;
    }
    // The next ray starts where this one ended, so the tested stretches join without gaps however
    // long a frame takes.
    m_oldPos = m_newPos;
}

void kx_Bullet::OnAfterFrame() {
    // Moved once every bullet has made its ray test: a transform edit between two tests would make
    // the physics layer re-read every pose before the second one.
    if (!hasHit && transform().position() != m_newPos) transform().SetPosition(m_newPos);
}

bool kx_Bullet::Cast(eng::Vector3 dir, float length, phys::RaycastHit& hit) const {
    return weapons::ShotRay(m_owner.Get(), m_oldPos, dir, length, HitLayers, hit);
}

void kx_Bullet::Impact(const phys::RaycastHit& hit) {
    m_hitPoint = hit.point;
    m_hitName = hit.collider->gameObject().name();
    // A replayed remote shot skips the damage but still records the hit and can leave a mark.
    if (!isNetwork) weapons::ApplyHit(hit, m_data, shooterPosition);
    if (hit.collider->CompareTag("BodyPart") || hit.collider->CompareTag("AI")) return;
    // A mark where it struck, from the pool when the scene registers one.
    if (kx_ObjectPooling* pool = kx_ObjectPooling::Instance()) {
        // The list is searched first so that the pool is asked for a mark only if it has an entry
        // of that name; the break keeps it to one mark.
        for (const PoolObject& entry : pool->PoolObjectList) {
            if (entry.Name != kDecalName) continue;
            // Lifted 0.01 along the normal so the mark does not lie in the same plane as the
            // surface and flicker.
            pool->Instantiate(kDecalName, hit.point + hit.normal * 0.01f,
                              eng::Quaternion::LookRotation(hit.normal));
            break;
        }
    }
}
