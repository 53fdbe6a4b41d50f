/*
 * Runs the local weapon outside the shot code: set-up, draw and holster, the per-frame update,
 * fire-mode switching and field registration. Each frame reads the body and the controls first,
 * fires through DispatchFire or PacedFire, and only then settles aim, network state and spread.
 * Aim and spread share baseSpread and maxSpread, which aiming rewrites from the Default... copies
 * taken at set-up, so those copies must exist before the first update. Holstering stops every task
 * and remembers an interrupted reload in inReloadMode, which the next draw resumes.
 */
#include "game/weapons/kx_Gun.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_GameTexts.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/weapons/WeaponLinks.h"
#include "game/weapons/kx_AutoWeaponFire.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_Recoil.h"
#include "platform/core/Mathf.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/presentation/ClipFields.h"

using eng::Vector3;

namespace {

// These two kinds skip the aim control, and their isFiring flag is held by the knife and throw
// code rather than by the fire button.
bool IsKnifeOrGrenade(GunType t) {
    return t == GunType::Knife || t == GunType::Grenade;
}

// Shape index handed to the crosshair on draw; every kind without its own case, such as Pistol or
// Sniper, shares shape 0.
int CrosshairShape(GunType t) {
    switch (t) {
        case GunType::Knife:
            return 1;
        case GunType::Shotgun:
            return 2;
        case GunType::Grenade:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

void kx_Gun::Awake() {
    Initialized();
}

// Looks up what the weapon needs and stores its untouched tuning values. AmmoType has to be read
// before Setup, which uses it to convert the spare count.
void kx_Gun::Initialized() {
    // The guard matters for more than speed: under the Bullets scheme Setup multiplies
    // numberOfClips, so a second pass would turn 5 magazines of 50 into 250 rounds and then into
    // 12500.
    if (isInitialized) return;
    isInitialized = true;
    m_manager = eng::Ref<kx_GunManager>(GetComponentInParent<kx_GunManager>());
    if (!PlayerCamera)
        PlayerCamera = eng::Ref<eng::Camera>(transform().root().GetComponentInChildren<eng::Camera>(true));
    // A separate source for shots lets PlayFireAudio vary the pitch without bending the draw and
    // reload sounds on Source.
    if (!FireSource) {
        auto& source = gameObject().AddComponent<eng::AudioSource>();
        source.playOnAwake = false;
        FireSource = eng::Ref<eng::AudioSource>(&source);
    }
    // Taken before any aiming happens, because UpdateAim overwrites baseSpread and maxSpread every
    // frame and restores them from these.
    DefaultSpreat = baseSpread;
    DefaultMaxSpread = maxSpread;
    if (const kx_GameData* data = kx_GameData::Instance()) AmmoType = data->AmmoType;
    if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) cross->SetBlock(false);
    Setup(false);
}

// Fills the magazine, records the hip position and camera view as the rest state, and copies the
// catalogue entry. The local position must be the hip pose at this moment, since UpdateAim returns
// to it.
void kx_Gun::Setup(bool initial) {
    bulletsLeft = bulletsPerClip;
    DefaultPos = transform().localPosition();
    if (PlayerCamera) DefaultFog = PlayerCamera->fieldOfView;
    CurrentFog = DefaultFog;
    // Assets give spares in magazines; the Bullets scheme counts rounds, so 5 magazines of 50
    // become 250 spare rounds. With `initial` true the count is left as it is.
    if (!initial && AmmoType == AmmunitionType::Bullets) numberOfClips *= bulletsPerClip;
    CanAim = true;
    if (const kx_GameData* data = kx_GameData::Instance()) {
        // Info is a copy, so later catalogue edits don't reach this weapon by themselves. An
        // unknown GunID leaves the previous Info in place.
        if (const kx_GunInfo* info = data->GetWeapon(GunID)) Info = *info;
    }
    spread = BaseSpread();
}

// Draw: plays the take sound, refreshes the HUD and opens fire and aim before anything else can
// close them again.
void kx_Gun::OnEnable() {
    if (Source && Source->isActiveAndEnabled() && !TakeSound.empty()) {
        Source->clip = TakeSound;
        Source->Play();
    }
    RefreshHud();
    // No draw animation on this model: the weapon is ready at once.
    CanFire = CanAim = true;
    // Resumes the reload that the last holster cut off. It stands after the flags above because
    // ReloadTask clears CanFire, and setting them later could reopen fire during the reload.
    if (inReloadMode && !isReloading) Reload(0.2f);
    if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) cross->Change(CrosshairShape(Info.Type));
    ShowFireType();
    // Paired with Unsubscribe in OnDisable, so only a shown weapon stays subscribed.
    weapons::Subscribe(*this);
}

// Holster: returns the weapon to a neutral state, since the tasks that would normally clear these
// flags are stopped at the end.
void kx_Gun::OnDisable() {
    weapons::Unsubscribe(*this);
    isAimed = false;
    isFiring = false;
    // The view may still be narrowed by aiming; without this the camera would keep that value
    // after the weapon is gone.
    if (PlayerCamera) PlayerCamera->fieldOfView = DefaultFog;
    // Remembers the reload for the next draw. With Clips the magazine was already paid when the
    // reload began, and inReloadMode stops ReloadTask from charging it twice.
    if (isReloading) {
        inReloadMode = true;
        isReloading = false;
    }
    m_burstRunning = false;
    isBursting = false;
    // A throw stopped during its delay has spent no round yet, as ThrowGrenade subtracts it after
    // the wait; leaving the flag set would block all later throws.
    grenadeFired = false;
    StopAllTasks();
}

// Closes fire and aim ahead of a weapon change. With isFastKill the running tasks and their flags
// are left alone; otherwise a reload or burst is cut here, with the reload noted in inReloadMode.
void kx_Gun::DisableWeapon(bool isFastKill) {
    CanAim = false;
    if (isReloading) inReloadMode = true;
    CanFire = false;
    if (PlayerCamera) PlayerCamera->fieldOfView = DefaultFog;
    if (!isFastKill) {
        if (isReloading) isReloading = false;
        m_burstRunning = false;
        isBursting = false;
        StopAllTasks();
    }
}

// Uses the running state from the latest ReadBody, so it is as fresh as the current frame's
// update. It needs a round in the magazine for every kind, knives included. Without game data,
// firing while running is allowed.
bool kx_Gun::m_CanFire() const {
    const kx_GameData* data = kx_GameData::Instance();
    const bool canWhileRunning = data ? data->CanFireWhileRunning : true;
    return bulletsLeft > 0 && CanFire && !isReloading && (canWhileRunning || !m_bodyRunning);
}

// A full magazine, no spares, running or a reload in progress each refuse. The short wait before a
// reload isn't covered by isReloading; Reload catches that case through its task handle.
bool kx_Gun::m_CanReload() const {
    bool ok = bulletsLeft < bulletsPerClip && numberOfClips > 0 && !m_bodyRunning && !isReloading;
    if (Info.Type == GunType::Knife) ok = ok && eng::Time::time() <= nextFireTime;
    return ok;
}

bool kx_Gun::m_CamAim() const {
    return CanAim && !m_bodyRunning;
}

// The lowest spread at this moment. Crouching halves it on top of the aim halving: a default of 1
// becomes 0.5 when aimed and 0.25 when aimed and crouched.
float kx_Gun::BaseSpread() const {
    return m_bodyCrouching ? baseSpread * 0.5f : baseSpread;
}

// Caches the body's movement once per frame so that every check in the same update sees one
// consistent state.
void kx_Gun::ReadBody() {
    const weapons::BodyState body = weapons::ReadBody(*this);
    m_bodyRunning = body.running;
    m_bodyCrouching = body.crouching;
    m_bodyRunFov = body.runFov;
}

// Builds the frame's controls from scratch. While the player is chatting they all stay false,
// which also releases a held trigger or aim.
void kx_Gun::ReadInput() {
    Controls c;
    const kx_GameData* data = kx_GameData::Instance();
    if (!(data && data->isChating)) {
        weapons::ReadControls(*this, c);
        if (!world().IsMobile()) {
            // A desktop world: the mouse buttons stand in for the touch fire and aim controls.
            c.fireHeld = c.fireHeld || eng::Input::GetMouseButton(0);
            c.firePressed = c.firePressed || eng::Input::GetMouseButtonDown(0);
            c.aim = c.aim || eng::Input::GetMouseButton(1);
        }
        c.reloadPressed = eng::Input::GetKeyDown(eng::KeyCode::R);
        c.fireTypePressed = eng::Input::GetKeyDown(eng::KeyCode::B);
    }
    m_controls = c;
}

// Order matters here: body and input feed the fire checks, shots go out with the spread left by
// the previous frame, and UpdateAim sets the spread limits that UpdateSpread then clamps to.
void kx_Gun::OnUpdate() {
    if (!m_enable) return;
    const float dt = static_cast<float>(eng::Time::deltaTime());
    ReadBody();
    ReadInput();
    const GunType type = Info.Type;

    bool autoFire = false;
    const kx_GameData* data = kx_GameData::Instance();
    if (data && data->AutoWeaponFire) {
        // When the aid exists it replaces the fire button completely: held fire and presses are
        // both skipped below, and isFiring follows its verdict even when m_CanFire refuses the
        // shot.
        if (kx_AutoWeaponFire* aid = kx_AutoWeaponFire::Instance()) {
            autoFire = true;
            const bool verdict = aid->Fire();
            isFiring = verdict;
            if (verdict && m_CanFire()) DispatchFire(true);
        }
    }
    if (!autoFire) {
        // Machine guns fire from the held button here; the OnFire call that follows a press does
        // not shoot for them, so the first frame doesn't fire twice.
        if (type == GunType::Machinegun && m_controls.fireHeld && m_CanFire()) PacedFire(&kx_Gun::SingleShot);
        if (m_controls.firePressed) OnFire();
    }
    if (!IsKnifeOrGrenade(type)) isAimed = m_controls.aim && m_CamAim();
    if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) cross->OnAim(isAimed);
    if (m_controls.reloadPressed && m_CanReload()) Reload(0.2f);
    if (m_controls.fireTypePressed &&
        (type == GunType::Machinegun || type == GunType::Burst || type == GunType::Pistol))
        ChangeFireType();
    // Knives and grenades are left out because Knife_Fire and GrenadeFire raise isFiring and their
    // tasks lower it later; writing it here would cut that short.
    if (!IsKnifeOrGrenade(type) && !autoFire) isFiring = m_controls.fireHeld && m_CanFire();

    UpdateAim(dt);
    UpdateNetState();
    UpdateSpread();
    UpdateLauncher();
}

// With the defaults, firing climbs from 1 to 4 in 15 frames at 0.2 each, and resting falls back in
// 6 frames at 0.5 each.
void kx_Gun::UpdateSpread() {
    // Per frame, not scaled by the frame time: the feel was tuned this way.
    if (isFiring) {
        spread += m_bodyCrouching ? spreadPerSecond * 0.5f : spreadPerSecond;
    } else {
        spread -= decreaseSpreadPerSec;
    }
    // The limits move with aim and stance, so this clamp is also what pulls an already wide spread
    // down as soon as the player aims.
    spread = core::Mathf::Clamp(spread, BaseSpread(), maxSpread);
}

// Picks the target pose, view and spread limits, then moves towards them. A reload counts as not
// aimed, so the weapon drops to the hip even with aim held.
void kx_Gun::UpdateAim(float dt) {
    Vector3 target;
    if (isAimed && !isReloading) {
        target = AimPosition;
        CurrentFog = AimFog;
        if (Info.Type == GunType::Sniper) {
            // A scoped sniper gets a fixed tiny spread instead of half of its normal one.
            baseSpread = maxSpread = 0.01f;
        } else {
            baseSpread = DefaultSpreat * 0.5f;
            maxSpread = DefaultMaxSpread * 0.5f;
        }
    } else {
        target = DefaultPos;
        CurrentFog = DefaultFog;
        baseSpread = DefaultSpreat;
        maxSpread = DefaultMaxSpread;
    }
    const Vector3 pos = transform().localPosition();
    CurrentPos = useSmooth ? Vector3::Lerp(pos, target, dt * AimSmooth)
                           : Vector3::MoveTowards(pos, target, dt * AimSmooth);
    // A weapon at rest is left alone: every transform edit makes the next physics query re-read poses.
    if (CurrentPos != pos) transform().SetLocalPosition(CurrentPos);
    if (!BlockAimFoV && PlayerCamera) {
        // Smooth mode moves the view three times as fast as the weapon. At 60 frames per second
        // and AimSmooth 10 the factor is 0.5, so a view going from 60 to 50 passes 55, then 52.5.
        const float factor = dt * AimSmooth * (useSmooth ? 3.0f : 1.0f);
        PlayerCamera->fieldOfView =
            core::Mathf::Lerp(PlayerCamera->fieldOfView, CurrentFog + m_bodyRunFov, factor);
    }
}

void kx_Gun::SetToAim() {
    transform().SetLocalPosition(AimPosition);
}

// The first match wins: firing while aimed comes before everything, reloading hides plain firing
// and aiming, and running shows only when none of these apply. The result is reported every frame.
void kx_Gun::UpdateNetState() {
    if (isFiring && isAimed) {
        FPState = PlayerFPState::FireAiming;
    } else if (isFiring && !isReloading) {
        FPState = PlayerFPState::Firing;
    } else if (isAimed && !isReloading) {
        FPState = PlayerFPState::Aiming;
    } else if (isReloading) {
        FPState = PlayerFPState::Reloading;
    } else if (m_bodyRunning) {
        FPState = PlayerFPState::Running;
    } else {
        FPState = PlayerFPState::Idle;
    }
    weapons::WeaponState(*this, FPState);
}

// Works only for an empty grenade weapon: its objects are hidden while nothing is loaded and shown
// during the reload. With rounds left it returns early and leaves them as they are.
void kx_Gun::UpdateLauncher() {
    if (Info.Type != GunType::Grenade || bulletsLeft > 0) return;
    const bool show = isReloading;
    for (auto& o : OnAmmoLauncher)
        if (o) o->SetActive(show);
    // Reported on change only, whereas the objects themselves are set every frame.
    if (show != activeGrenade) {
        activeGrenade = show;
        weapons::GrenadeShown(*this, show);
    }
}

// Steps auto, burst, single and round again, skipping modes the weapon disallows. With CanSemi
// off, Machinegun goes to Pistol and back. If no other mode is allowed the type stays, but the HUD
// and sound still respond.
void kx_Gun::ChangeFireType() {
    GunType next = Info.Type;
    switch (Info.Type) {
        case GunType::Machinegun:
            next = CanSemi ? GunType::Burst : (CanSingle ? GunType::Pistol : next);
            break;
        case GunType::Burst:
            next = CanSingle ? GunType::Pistol : (CanAuto ? GunType::Machinegun : next);
            break;
        case GunType::Pistol:
            next = CanAuto ? GunType::Machinegun : (CanSemi ? GunType::Burst : next);
            break;
        default:
            return;
    }
    Info.Type = next;
    // Written into the shared catalogue entry as well, as the game always did: every weapon object
    // of this id in this world sees the new type.
    if (kx_GameData* data = kx_GameData::Instance()) {
        // GunID indexes the catalogue directly, so an id outside it changes only this weapon's own
        // copy.
        if (GunID >= 0 && GunID < static_cast<int>(data->AllWeapons.size()))
            data->AllWeapons[static_cast<size_t>(GunID)].Type = next;
    }
    ShowFireType();
    RefreshHud();
    if (m_manager) m_manager->PlaySound(kx_GunManager::kSwitchFireSound);
}

// The type doubles as the fire mode, which is why a rifle switched to Pistol reads as single fire.
std::string kx_Gun::FireTypeName(GunType type) {
    switch (type) {
        case GunType::Machinegun:
            return kx_GameTexts::FireTypeAuto;
        case GunType::Burst:
            return kx_GameTexts::FireTypeSemi;
        case GunType::Shotgun:
        case GunType::Sniper:
        case GunType::Pistol:
            return kx_GameTexts::FireTypeSingle;
        default:
            return "--";
    }
}

void kx_Gun::ShowFireType() {
    FireTypeText = FireTypeName(Info.Type);
    weapons::FireTypeShown(*this);
}

void kx_Gun::RefreshHud() const {
    weapons::AmmoChanged(*this);
}

void kx_Gun::OnReload() {
    if (!m_CanReload() || isReloading) return;
    Reload(0.2f);
}

// Parts 0, 1 and 2 pick the three clips; another number or an empty clip is silent.
// SoundReloadByAnim mutes all of them.
void kx_Gun::PlayReloadAudio(int part) {
    if (SoundReloadByAnim || !Source) return;
    const eng::AudioClip* clip = part == 0   ? &ReloadSound
                                 : part == 1 ? &ReloadSound2
                                 : part == 2 ? &ReloadSound3
                                             : nullptr;
    if (!clip || clip->empty()) return;
    Source->PlayOneShot(*clip);
}

// Binds asset field names to members. The strings are independent of the member names, so renaming
// a member must leave its string alone or existing assets lose the value.
void RegisterGunTypes(eng::ComponentRegistry& reg) {
    auto gun = reg.Component<kx_Gun>("kx_Gun");
    for (auto [name, clip] :
         {std::pair{"TakeSound", &kx_Gun::TakeSound}, std::pair{"FireSound", &kx_Gun::FireSound},
          std::pair{"DryFireSound", &kx_Gun::DryFireSound}, std::pair{"ReloadSound", &kx_Gun::ReloadSound},
          std::pair{"ReloadSound2", &kx_Gun::ReloadSound2}, std::pair{"ReloadSound3", &kx_Gun::ReloadSound3}})
        eng::ClipField(gun, name, clip);
    // Only tuning and links are bound. Damage, fire rate, range and reload time are read from the
    // catalogue entry in Info instead.
    gun.Field("GunID", &kx_Gun::GunID)
        .Field("CrossHairScale", &kx_Gun::CrossHairScale)
        .Field("SoundReloadByAnim", &kx_Gun::SoundReloadByAnim)
        .Field("DelaySource", &kx_Gun::DelaySource)
        .Field("Source", &kx_Gun::Source)
        .Field("FireSource", &kx_Gun::FireSource)
        .Field("delayForSecondFireSound", &kx_Gun::delayForSecondFireSound)
        .Field("BulletName", &kx_Gun::BulletName)
        .Field("grenade", &kx_Gun::grenade)
        .Field("rocket", &kx_Gun::rocket)
        .Field("muzzleFlash", &kx_Gun::muzzleFlash)
        .Field("shell", &kx_Gun::shell)
        .Field("muzzlePoint", &kx_Gun::muzzlePoint)
        .Field("impactForce", &kx_Gun::impactForce)
        .Field("bulletSpeed", &kx_Gun::bulletSpeed)
        .Field("AimPosition", &kx_Gun::AimPosition)
        .Field("CanAim", &kx_Gun::CanAim)
        .Field("useSmooth", &kx_Gun::useSmooth)
        .Field("AimSmooth", &kx_Gun::AimSmooth)
        .Field("ShakeIntense", &kx_Gun::ShakeIntense)
        .Field("AimFog", &kx_Gun::AimFog)
        .Field("AimSwayAmount", &kx_Gun::AimSwayAmount)
        .Field("BlockAimFoV", &kx_Gun::BlockAimFoV)
        .Field("CanAuto", &kx_Gun::CanAuto)
        .Field("CanSemi", &kx_Gun::CanSemi)
        .Field("CanSingle", &kx_Gun::CanSingle)
        .Field("pelletsPerShot", &kx_Gun::pelletsPerShot)
        .Field("roundsPerBurst", &kx_Gun::roundsPerBurst)
        .Field("lagBetweenShots", &kx_Gun::lagBetweenShots)
        .Field("OnAmmoLauncher", &kx_Gun::OnAmmoLauncher)
        .Field("ThrowByAnimation", &kx_Gun::ThrowByAnimation)
        .Field("DelayFire", &kx_Gun::DelayFire)
        .Field("AutoReload", &kx_Gun::AutoReload)
        .Field("SplitReloadAnimation", &kx_Gun::SplitReloadAnimation)
        .Field("bulletsPerClip", &kx_Gun::bulletsPerClip)
        .Field("numberOfClips", &kx_Gun::numberOfClips)
        .Field("maxNumberOfClips", &kx_Gun::maxNumberOfClips)
        .Field("baseSpread", &kx_Gun::baseSpread)
        .Field("maxSpread", &kx_Gun::maxSpread)
        .Field("spreadPerSecond", &kx_Gun::spreadPerSecond)
        .Field("decreaseSpreadPerSec", &kx_Gun::decreaseSpreadPerSec)
        .Field("RecoilAmount", &kx_Gun::RecoilAmount)
        .Field("RecoilSpeed", &kx_Gun::RecoilSpeed)
        .Field("PlayerCamera", &kx_Gun::PlayerCamera);
}
