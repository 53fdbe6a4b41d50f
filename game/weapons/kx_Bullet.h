#pragma once
// One shot in flight, taken from the object pool: it flies in straight steps and ray-tests each
// step against the hittable layers. A hit box takes the weapon's damage (the shooter's peer only:
// a remote replay hurts nobody); anything solid stops it. It goes back to the pool by deactivating,
// after a hit or after five seconds.
#include <string>

#include "game/core/kx_GameBehaviour.h"
#include "game/weapons/BulletData.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace phys {
struct RaycastHit;
}

class kx_Bullet : public kx_GameBehaviour {
public:
    static constexpr double kLifeTime = 5;
    static constexpr const char* kDecalName = "decal";

    int HitLayers = ~(1 << 2);  // every layer but "Ignore Raycast"
    bool hasHit = false;
    float damage = 0, impactForce = 0, maxInaccuracy = 0, variableInaccuracy = 0, speed = 0;
    eng::Vector3 direction, velocity, shooterPosition;
    std::string weaponName;
    int weaponID = 0;
    bool isNetwork = false;

    // The body that fired it: its own hit boxes are never hit.
    void SetOwner(eng::Transform& root) { m_owner = eng::Ref<eng::Transform>(&root); }
    void SetUp(const BulletData& data);
    void OnUpdate() override;
    void OnAfterFrame() override;
    void OnDisable() override;

    // Where the last step ended, and what it hit (empty when nothing yet).
    eng::Vector3 LastHitPoint() const { return m_hitPoint; }
    const std::string& LastHitName() const { return m_hitName; }

private:
    bool Cast(eng::Vector3 dir, float length, phys::RaycastHit& hit) const;
    void Impact(const phys::RaycastHit& hit);
    BulletData m_data;
    eng::Vector3 m_oldPos, m_newPos, m_hitPoint;
    std::string m_hitName;
    double m_expires = 0;
    eng::Ref<eng::Transform> m_owner;
};
