#pragma once
// A third-person weapon model of a body, shown on the other peers while its weapon is in hand. It
// borrows its settings from the first-person weapon of the same catalogue id (LocalGun, which the
// weapons layer implements as kx_NetworkGunSource) and replays that weapon's shots, knife strikes
// and grenade throws with projectiles that hurt nobody.
#include <string>

#include "game/core/kx_GameData.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {
class AudioSource;
class ParticleSystem;
class Transform;
}  // namespace eng

// What a third-person weapon needs of the first-person weapon it mirrors.
class kx_NetworkGunSource {
public:
    virtual ~kx_NetworkGunSource() = default;
    virtual int NetworkGunID() const = 0;
    virtual const eng::AudioClip& NetworkFireSound() const = 0;
    // A bullet that only shows the shot: from `position` along `rotation`, no damage, no force.
    virtual void SpawnNetworkBullet(eng::Vector3 position, eng::Quaternion rotation,
                                    eng::Vector3 rootPosition) = 0;
    // A thrown projectile from the template `projectile` that only shows the throw.
    virtual void SpawnNetworkGrenade(const eng::TemplateRef& projectile, float spread, eng::Vector3 position,
                                     eng::Quaternion rotation, eng::Vector3 angularVelocity,
                                     eng::Vector3 rootPosition) = 0;
};

class kx_NetworkGun : public eng::Behaviour {
public:
    eng::Ref<eng::Component> LocalGun;  // a kx_NetworkGunSource
    eng::TemplateRef Bullet;            // projectile template for grenades
    eng::Ref<eng::ParticleSystem> MuzzleFlash;
    eng::Ref<eng::GameObject> DesactiveOnOffAmmo;
    eng::Ref<eng::Transform> LeftHandPosition;
    eng::Ref<eng::AudioSource> Source;
    eng::Ref<eng::Transform> Muzzle;  // where shots leave (the object itself when unset)
    int WeaponID = -1;
    eng::Vector3 bulletPosition;
    eng::Quaternion bulletRotation = eng::Quaternion::identity;

    // The catalogue id (from LocalGun on first use, cached).
    int GetWeaponID();
    // The catalogue entry of the id (the first entry for an id out of range).
    const kx_GunInfo* Info();

    void Fire(eng::Vector3 point);
    void KnifeFire();
    void GrenadeFire(float spread, eng::Vector3 position, eng::Quaternion rotation, eng::Vector3 angular);

    // Counts for reports and tests: shots and throws replayed.
    int ShotsReplayed = 0;
    int ThrowsReplayed = 0;

private:
    kx_NetworkGunSource* Source_() const;
    eng::Vector3 RootPosition() const;
    void PlayFireSound();
    bool m_reportedUndefined = false;
};
