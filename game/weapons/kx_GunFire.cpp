// The firing side of the player weapon: pacing, the kinds of shot, bullets from the pool, grenade
// throws, knife strikes, reloads and ammunition pick-ups.
#include <algorithm>

#include "game/core/kx_GameData.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/weapons/WeaponLinks.h"
#include "game/weapons/kx_Bullet.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_Recoil.h"
#include "platform/core/Format.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using eng::Quaternion;
using eng::Vector3;

// One press of the fire button. An empty magazine clicks, except for knives and during a reload,
// and m_CanFire then refuses the shot.
void kx_Gun::OnFire() {
    const GunType type = Info.Type;
    if (bulletsLeft <= 0 && !isReloading && type != GunType::Knife) {
        if (Source && !DryFireSound.empty()) Source->PlayOneShot(DryFireSound);
    }
    if (m_CanFire()) DispatchFire(false);
}

// Routes a permitted shot by kind. Callers check m_CanFire first; pacing is left to PacedFire,
// BurstTask, GrenadeFire and Knife_Fire.
void kx_Gun::DispatchFire(bool autoFire) {
    switch (Info.Type) {
        case GunType::Shotgun:
            PacedFire(&kx_Gun::ShotgunShot);
            break;
        case GunType::Sniper:
            PacedFire(&kx_Gun::SniperShot);
            break;
        case GunType::Pistol:
            PacedFire(&kx_Gun::SingleShot);
            break;
        case GunType::Machinegun:
            // Held fire runs every frame; the automatic aid fires it one shot at a time.
            if (autoFire) PacedFire(&kx_Gun::SingleShot);
            break;
        case GunType::Burst:
            // isBursting rises only with the first round, so m_burstRunning covers the gap before
            // it. It is set ahead of StartTask so that a task finishing at once can't have its
            // cleared flag raised again.
            if (!isBursting && !m_burstRunning) {
                m_burstRunning = true;
                StartTask(BurstTask(), "burst");
            }
            break;
        case GunType::Grenade:
            // The automatic aid doesn't throw grenades; that takes a real press.
            if (!autoFire && !grenadeFired) GrenadeFire(false);
            break;
        case GunType::Knife:
            Knife_Fire();
            break;
        default:
            eng::Debug::LogWarning("Unknown gun type");
            break;
    }
}

// Rewrites the shared record before each bullet, throw or stab, so the values match the current
// spread and the mode the weapon is in now.
void kx_Gun::FillBulletData() {
    m_BulletData.Damage = static_cast<float>(Info.Damage);
    m_BulletData.ImpactForce = static_cast<float>(impactForce);
    m_BulletData.MaxSpread = maxSpread;
    m_BulletData.Spread = spread;
    m_BulletData.Speed = bulletSpeed;
    m_BulletData.WeaponName = Info.Name;
    // The body's root position, not the muzzle, goes into the record.
    m_BulletData.Position = transform().root().position();
    m_BulletData.WeaponID = GunID;
    m_BulletData.isNetwork = false;
    // For bullets the catalogue range serves as life time, while Knife_Fire uses the same number
    // as the length of its ray.
    m_BulletData.LifeTime = static_cast<float>(Info.Range);
    weapons::StampShooter(*this, m_BulletData);
}

void kx_Gun::CatchUpPacing() {
    // A weapon that rested longer than its fire rate fires at once.
    const double now = eng::Time::time();
    // Drops the debt of idle time. With a rate of 0.1, now at 10 and the last slot at 5, the slot
    // moves to one frame ago and a single shot follows; without it the loop in PacedFire would owe
    // about 50.
    if (nextFireTime < now - Info.FireRate) nextFireTime = now - eng::Time::deltaTime();
}

// Fires `shot` once for each due slot. At a rate of 0.1 and a frame of 0.25 s ending at 10, a slot
// of 9.80 is moved to 9.75, giving shots for 9.75, 9.85 and 9.95 and leaving the next at 10.05.
// The shot has to spend a round itself, through AfterShot, for the magazine check to work.
void kx_Gun::PacedFire(void (kx_Gun::*shot)()) {
    const double now = eng::Time::time();
    const double rate = Info.FireRate;
    CatchUpPacing();
    // A long frame catches up on the shots it owes, but only with rounds that are in the magazine.
    while (nextFireTime < now && bulletsLeft > 0) {
        (this->*shot)();
        // A zero rate would never move the slot past now, so the loop would empty the magazine in
        // one call; this limits it to one shot.
        if (rate <= 0) {
            nextFireTime = now;
            break;
        }
        nextFireTime += rate;
    }
}

void kx_Gun::AutoReloadIfEmpty(float delay) {
    if (bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) Reload(delay);
}

void kx_Gun::Kick() {
    // The recoil pivot is fetched on the first shot and kept; with no manager or pivot the weapon
    // simply doesn't kick.
    if (!m_recoil && m_manager) m_recoil = m_manager->Recoil();
    if (m_recoil) m_recoil->AddRecoil(RecoilAmount, RecoilSpeed);
}

// The cost of one trigger pull, however many pellets it sent: one round, one kick, one shake. The
// flash is left out when aimed.
void kx_Gun::AfterShot() {
    --bulletsLeft;
    ++m_shotsFired;
    RefreshHud();
    Kick();
    weapons::Shake(*this, ShakeIntense, 0.25f, 0.03f, isAimed);
    if (!isAimed && muzzleFlash) muzzleFlash->SetActive(true);
}

// AfterShot must come before the reload check, which looks at the count after this round is spent.
void kx_Gun::SingleShot() {
    FireOneShot();
    AfterShot();
    AutoReloadIfEmpty(0.2f);
}

// Each pellet is a full FireOneShot with its own bullet, sound and network message. Ten pellets
// add 10 to m_pelletsFired but 1 to m_shotsFired and cost one round.
void kx_Gun::ShotgunShot() {
    for (int i = 0; i < pelletsPerShot; ++i) FireOneShot();
    AfterShot();
    // With the default delay the reload starts after 0.45 + 0.3 = 0.75 s.
    AutoReloadIfEmpty(delayForSecondFireSound + 0.3f);
}

void kx_Gun::SniperShot() {
    FireOneShot();
    AfterShot();
    if (m_manager) m_manager->PlayHeadState("Sniper");
    AutoReloadIfEmpty(delayForSecondFireSound + 0.2f);
}

eng::Task kx_Gun::BurstTask() {
    const double now = eng::Time::time();
    const double rate = Info.FireRate;
    CatchUpPacing();
    if (nextFireTime < now) {
        for (int i = 0; i < roundsPerBurst && bulletsLeft > 0; ++i) {
            isBursting = true;
            FireOneShot();
            AfterShot();
            // No wait after the last round, so the pacing and reload below follow it at once.
            if (i + 1 < roundsPerBurst && bulletsLeft > 0) co_await eng::Seconds(lagBetweenShots);
        }
        // Time has moved on during the waits, so the clock is read again instead of using `now`. A
        // slot of 9.98 with a rate of 0.3 and a burst ending at 11.0 steps on to 11.18.
        if (rate > 0) {
            while (nextFireTime < eng::Time::time()) nextFireTime += rate;
        } else {
            nextFireTime = eng::Time::time();
        }
        AutoReloadIfEmpty(0.2f);
    }
    // Also reached when pacing refused the burst; otherwise DispatchFire would block every later
    // one.
    isBursting = false;
    m_burstRunning = false;
}

// Sends one bullet along the view and tells the other peers. It doesn't touch the magazine, so
// callers pair it with AfterShot.
void kx_Gun::FireOneShot() {
    FillBulletData();

    eng::Transform* parent = transform().parent();
    Quaternion rotation = parent ? parent->rotation() : transform().rotation();
    Vector3 position = transform().position();
    // The point reported to the peers: 100 units ahead unless the view ray below finds a distant
    // hit.
    Vector3 aimPoint = position + transform().forward() * 100.0f;
    if (PlayerCamera) {
        eng::Transform& cam = PlayerCamera->transform();
        position = cam.position();
        aimPoint = position + cam.forward() * 100.0f;
        phys::RaycastHit hit;
        if (weapons::ViewRay(*this, cam.position(), cam.forward(), hit, phys::Physics::kInfinity) &&
            muzzlePoint) {
            const Vector3 muzzle = muzzlePoint->position();
            // Beyond 5 units the bullet leaves the muzzle, turned to meet the point under the
            // crosshair. For a closer hit it starts at the camera, where the offset between muzzle
            // and view would otherwise bend the shot sharply.
            if (Vector3::Distance(hit.point, muzzle) > 5.0f) {
                position = muzzle;
                rotation = Quaternion::LookRotation(hit.point - muzzle);
                aimPoint = hit.point;
            }
        }
    }

    if (kx_ObjectPooling* pool = kx_ObjectPooling::Instance()) {
        // The bullet comes from the pool under BulletName. Without a pool or copy nothing flies,
        // yet the shot is still counted, heard and sent.
        if (eng::GameObject* copy = pool->Instantiate(BulletName, position, rotation)) {
            if (auto* bullet = copy->GetComponent<kx_Bullet>()) {
                bullet->SetOwner(transform().root());
                bullet->SetUp(m_BulletData);
            }
        }
    }
    ++m_pelletsFired;
    if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) cross->OnFire();
    weapons::SendFire(*this, static_cast<int>(Info.Type), aimPoint);
    if (Info.Type != GunType::Grenade) PlayFireAudio();
    if (bulletsLeft == 0) Reload(0.2f);
}

void kx_Gun::PlayFireAudio() {
    // Falls back to the general source when no fire source is set; slight random pitch and volume
    // keep repeated shots from sounding identical.
    eng::AudioSource* source = FireSource ? FireSource.Get() : Source.Get();
    if (!source || FireSound.empty()) return;
    core::Random& random = world().PresentationRandom();
    source->SetPitch(random.Range(1.0f, 1.075f));
    source->PlayOneShot(FireSound, random.Range(1.0f, 1.5f));
}

// ---------------------------------------------------------------------------------------- grenades

void kx_Gun::GrenadeFire(bool fast) {
    // A throw already under way or still within the fire rate is ignored.
    if (grenadeFired || eng::Time::time() < nextFireTime) return;
    // An empty hand with spares left reloads after one second instead of throwing. The fast throw
    // skips this and does nothing when empty.
    if (!fast && bulletsLeft <= 0 && numberOfClips > 0) {
        if (!IsTaskRunning(m_reloadTask)) Reload(1.0f);
        return;
    }
    if (bulletsLeft <= 0) return;
    // Both flags stay up until ThrowGrenade has released the grenade, holding the firing state and
    // blocking a second throw.
    isFiring = true;
    grenadeFired = true;
    // With ThrowByAnimation only the flags are set here and no throw task is started.
    if (!ThrowByAnimation) StartTask(ThrowGrenade(fast, true), "throw");
}

// Waits, releases the projectile, then spends the round. A holster during the wait therefore keeps
// the grenade in the magazine.
eng::Task kx_Gun::ThrowGrenade(bool fastFire, bool useDelay) {
    const float throwLength = 0;  // this model has no throw animation
    if (useDelay) {
        // The fire rate counts from the start of the throw, not from the release after DelayFire.
        nextFireTime = eng::Time::time() + Info.FireRate;
        co_await eng::Seconds(DelayFire);
    }
    Vector3 position = muzzlePoint ? muzzlePoint->position() : transform().position();
    eng::Transform* parent = transform().parent();
    const Quaternion rotation = parent ? parent->rotation() : transform().rotation();
    core::Random& random = world().Random();
    Vector3 spin = Vector3{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
    // Scales the random direction to a spin of length 10; a zero vector has no direction, so it
    // falls back to the up axis.
    spin = (spin.sqrMagnitude() > 0 ? spin.normalized() : Vector3::up) * 10.0f;
    if (!grenade.empty()) {
        if (eng::GameObject* projectile = eng::Instantiate(grenade, position, rotation)) {
            if (auto* body = projectile->GetComponent<phys::Rigidbody>()) body->SetAngularVelocity(spin);
            FillBulletData();
            weapons::SetUpProjectile(*projectile, m_BulletData);
        }
    }
    --bulletsLeft;
    ++m_shotsFired;
    ++m_pelletsFired;
    RefreshHud();
    Kick();
    // Position, rotation and spin are sent as used here, so the peers can start their copy from
    // the same state instead of drawing their own spin.
    weapons::SendGrenade(*this, spread, position, rotation, spin);
    PlayFireAudio();
    isFiring = false;
    grenadeFired = false;
    if (!fastFire && bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) {
        if (useDelay) {
            // With throwLength 0 this is negative, -0.85 by default, so the reload follows at
            // once.
            const float rest = throwLength - DelayFire;
            if (rest > 0) co_await eng::Seconds(rest);
        }
        Reload(0);
    }
}

// ------------------------------------------------------------------------------------------ knives

float kx_Gun::Knife_Fire() {
    const double now = eng::Time::time();
    const double rate = Info.FireRate;
    CatchUpPacing();
    if (nextFireTime >= now) return 0;
    // A slot equal to now still refuses a second stab in the same frame when the rate is zero.
    nextFireTime = rate > 0 ? nextFireTime + rate : now;
    isFiring = true;
    alreadyKnife = true;
    StartTask(ClearKnife(), "knife");
    ++m_shotsFired;
    if (PlayerCamera) {
        eng::Transform& cam = PlayerCamera->transform();
        phys::RaycastHit hit;
        // Only a target within the catalogue range along the view is hit; a miss still plays the
        // sound and is sent to the peers.
        if (weapons::ViewRay(*this, cam.position(), cam.forward(), hit, static_cast<float>(Info.Range))) {
            FillBulletData();
            weapons::ApplyHit(hit, m_BulletData, cam.position());
        }
    }
    weapons::SendFire(*this, static_cast<int>(GunType::Knife),
                      PlayerCamera ? PlayerCamera->transform().position() : transform().position());
    PlayFireAudio();
    return 0;  // no attack animation on this model
}

// Holds the firing state for half a second so that the stab is visible in the network state,
// rather than for a single frame.
eng::Task kx_Gun::ClearKnife() {
    co_await eng::Seconds(0.5);
    isFiring = false;
    alreadyKnife = false;
}

// ---------------------------------------------------------------------------------------- reloading

void kx_Gun::Reload(float delay) {
    if (isReloading || IsTaskRunning(m_reloadTask)) return;
    m_reloadTask = StartTask(ReloadTask(delay), "reload");
}

// Fire is closed from the first moment, including the delay. Without spares it skips to
// FinishReloadState, which opens fire again.
eng::Task kx_Gun::ReloadTask(float wait) {
    isAimed = false;
    CanFire = false;
    if (wait > 0) co_await eng::Seconds(wait);
    // inReloadMode lets an interrupted reload finish even with no spares left, as its magazine may
    // have been the last one.
    if (numberOfClips > 0 || inReloadMode) {
        isReloading = true;
        if (!SoundReloadByAnim) PlayReloadAudio(0);
        // Magazines are paid at the start, whereas loose rounds move at the end, so interrupting a
        // Bullets reload costs nothing.
        if (AmmoType == AmmunitionType::Clips && !inReloadMode) --numberOfClips;
        // A catalogue reload time of 0 (knives) completes on the next frame.
        const float reloadTime = std::max(Info.ReloadTime, 0.0f);
        if (reloadTime > 0) {
            co_await eng::Seconds(reloadTime);
        } else {
            co_await eng::NextFrame();
        }
        if (AmmoType == AmmunitionType::Clips) {
            bulletsLeft = bulletsPerClip;
        } else {
            // Moves only what fits and what exists: with 12 of 50 loaded, 250 spares give 38 and
            // leave 212, while 20 spares give 20 and end at 32. The lower bound stops an overfull
            // magazine from flowing back.
            const int n = std::max(0, std::min(bulletsPerClip - bulletsLeft, numberOfClips));
            bulletsLeft += n;
            numberOfClips -= n;
        }
        if (!SoundReloadByAnim) PlayReloadAudio(2);
    }
    FinishReloadState();
}

// Common end of every reload; clearing inReloadMode here makes the next one pay normally.
void kx_Gun::FinishReloadState() {
    RefreshHud();
    isReloading = false;
    CanAim = CanFire = true;
    inReloadMode = false;
}

// Loads n rounds directly. Nothing is clamped, so the caller must pass a number that fits the
// magazine and the spares.
void kx_Gun::AddBullet(int n) {
    if (AmmoType == AmmunitionType::Bullets) numberOfClips -= n;
    bulletsLeft += n;
    RefreshHud();
}

// In the Clips scheme AddBullet takes nothing from the spares, so the single magazine is charged
// here.
void kx_Gun::FinishReload() {
    if (AmmoType == AmmunitionType::Clips) --numberOfClips;
    FinishReloadState();
}

// Adds spares in the weapon's own counting scheme; knives take none.
void kx_Gun::OnPickUpAmmo(int bullets, int clips, int projectiles) {
    if (Info.Type == GunType::Knife) return;
    if (AmmoType == AmmunitionType::Clips) {
        // Magazines stop at the maximum: 9 plus 3 gives 10. A count already at or above it is left
        // unchanged.
        if (numberOfClips < maxNumberOfClips)
            numberOfClips = std::min(numberOfClips + clips, maxNumberOfClips);
    } else if (Info.Type == GunType::Grenade) {
        numberOfClips += projectiles;
        weapons::Notify(core::Format("+{0} {1}", projectiles, Info.Name));
    } else {
        // Magazines are turned into rounds, so 20 bullets and 1 clip of 50 add 70. This scheme has
        // no upper limit.
        const int added = bullets + bulletsPerClip * clips;
        numberOfClips += added;
        weapons::Notify(core::Format("+{0} {1} Bullets", added, Info.Name));
    }
    RefreshHud();
}

// ---------------------------------------------------------------------------------- remote replays

void kx_Gun::SpawnNetworkBullet(Vector3 position, Quaternion rotation, Vector3 rootPosition) {
    kx_ObjectPooling* pool = kx_ObjectPooling::Instance();
    eng::GameObject* copy = pool ? pool->Instantiate(BulletName, position, rotation) : nullptr;
    auto* bullet = copy ? copy->GetComponent<kx_Bullet>() : nullptr;
    if (!bullet) return;
    BulletData shown;  // a visual bullet: no damage, no force, no spread
    shown.Damage = 0;
    shown.ImpactForce = 0;
    shown.MaxSpread = 0;
    shown.Spread = 0;
    shown.Speed = bulletSpeed;
    shown.Position = rootPosition;
    shown.WeaponID = GunID;
    shown.isNetwork = true;
    bullet->SetOwner(transform().root());
    bullet->SetUp(shown);
}

// Replays a peer's throw with the received spin, using this weapon's own grenade when no
// projectile is given. The `spread` parameter hides the member, so the sender's value is used,
// while maxSpread is local.
void kx_Gun::SpawnNetworkGrenade(const eng::TemplateRef& projectile, float spread, Vector3 position,
                                 Quaternion rotation, Vector3 angularVelocity, Vector3 rootPosition) {
    const eng::TemplateRef& shape = projectile.empty() ? grenade : projectile;
    if (shape.empty()) return;
    eng::GameObject* thrown = eng::Instantiate(shape, position, rotation);
    if (!thrown) return;
    if (auto* body = thrown->GetComponent<phys::Rigidbody>()) body->SetAngularVelocity(angularVelocity);
    BulletData shown;
    shown.MaxSpread = maxSpread;
    shown.Spread = spread;
    shown.Speed = bulletSpeed;
    shown.Position = rootPosition;
    shown.WeaponID = GunID;
    shown.isNetwork = true;
    weapons::SetUpProjectile(*thrown, shown);
}
