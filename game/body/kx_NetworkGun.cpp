/*
 * Replays the shots, knife strikes and throws of a body's weapon on its third-person model.
 * Source_ finds the first-person weapon behind LocalGun; that weapon spawns the projectile and
 * supplies the sound, which plays on this object's own source. The catalogue id comes from the
 * same weapon and is cached in WeaponID. Without that weapon, Fire and GrenadeFire warn and stop
 * before counting, while KnifeFire is silent but still counts.
 */
#include "game/body/kx_NetworkGun.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Effects.h"

kx_NetworkGunSource* kx_NetworkGun::Source_() const {
    eng::Component* c = LocalGun.Get();
    if (!c) return nullptr;
    if (auto* source = dynamic_cast<kx_NetworkGunSource*>(c)) return source;
    // Content names the weapon's object, which resolves to its first component: look among them.
    for (const auto& other : c->gameObject().Components())
        if (auto* source = dynamic_cast<kx_NetworkGunSource*>(other.get())) return source;
    return nullptr;
}

// A negative WeaponID means not resolved yet. The fallback 0 is not cached, so a later call tries
// again once LocalGun is set; until then Info looks up entry 0. The error is logged once per
// object, however often the id is asked for.
int kx_NetworkGun::GetWeaponID() {
    if (WeaponID >= 0) return WeaponID;
    if (kx_NetworkGunSource* local = Source_()) {
        WeaponID = local->NetworkGunID();
        return WeaponID;
    }
    if (!m_reportedUndefined) {
        m_reportedUndefined = true;
        eng::Debug::LogError("This tpv weapon: " + gameObject().name() + " has not been defined!");
    }
    return 0;
}

const kx_GunInfo* kx_NetworkGun::Info() {
    const kx_GameData* data = kx_GameData::Instance();
    return data ? data->GetWeapon(GetWeaponID()) : nullptr;
}

eng::Vector3 kx_NetworkGun::RootPosition() const {
    return transform().root().position();
}

void kx_NetworkGun::PlayFireSound() {
    kx_NetworkGunSource* local = Source_();
    eng::AudioSource* source = Source.Get();
    // A missing weapon, source or clip only costs the sound; callers still count the replay.
    if (!local || !source || local->NetworkFireSound().empty()) return;
    source->SetPitch(eng::World::Current().PresentationRandom().Range(1.0f, 1.5f));
    source->PlayOneShot(local->NetworkFireSound());
}

void kx_NetworkGun::Fire(eng::Vector3 point) {
    kx_NetworkGunSource* local = Source_();
    if (!local) {
        eng::Debug::LogWarning("This tpv weapon: " + gameObject().name() +
                               " has no local weapon to borrow from.");
        return;
    }
    if (eng::ParticleSystem* flash = MuzzleFlash.Get()) flash->Play();
    const eng::Transform& muzzle = Muzzle ? *Muzzle.Get() : transform();
    bulletPosition = muzzle.position();
    const eng::Vector3 toward = point - bulletPosition;
    // A target practically on the muzzle (closer than 0.0001 units) gives no usable direction, so
    // the shot then leaves along the muzzle's own rotation.
    bulletRotation =
        toward.sqrMagnitude() > 1e-8f ? eng::Quaternion::LookRotation(toward) : muzzle.rotation();
    local->SpawnNetworkBullet(bulletPosition, bulletRotation, RootPosition());
    PlayFireSound();
    ++ShotsReplayed;
}

void kx_NetworkGun::KnifeFire() {
    PlayFireSound();
    ++ShotsReplayed;
}

// Position and rotation come from the caller, not from the muzzle, and bulletPosition and
// bulletRotation keep the values of the last Fire.
void kx_NetworkGun::GrenadeFire(float spread, eng::Vector3 position, eng::Quaternion rotation,
                                eng::Vector3 angular) {
    kx_NetworkGunSource* local = Source_();
    if (!local) {
        eng::Debug::LogWarning("This tpv weapon: " + gameObject().name() +
                               " has no local weapon to borrow from.");
        return;
    }
    local->SpawnNetworkGrenade(Bullet, spread, position, rotation, angular, RootPosition());
    PlayFireSound();
    ++ThrowsReplayed;
}
