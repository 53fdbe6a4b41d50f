/*
 * Turns time spent with the crosshair on a target into a charge, and a full charge into a fire
 * verdict. Fire casts a ray from the player's camera and builds up waitTime; ResetAim drops that
 * charge when the ray finds no target or the local player dies. Weapon changes arrive as events
 * and leave a copy of the gun's data, from which Fire takes its reach.
 */
#include "game/weapons/kx_AutoWeaponFire.h"

#include "game/match/kx_EventHandler.h"
#include "game/weapons/WeaponLinks.h"
#include "platform/core/Mathf.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace {
const eng::SceneInstance<kx_AutoWeaponFire> s_instance;
}

// A disabled aid reads as absent, so switching it off in Awake is enough to make callers get null.
kx_AutoWeaponFire* kx_AutoWeaponFire::Instance() {
    kx_AutoWeaponFire* aid = s_instance.Get();
    return aid && aid->isActiveAndEnabled() ? aid : nullptr;
}

void kx_AutoWeaponFire::Awake() {
    const kx_GameData* data = kx_GameData::Instance();
    if (!data || !data->AutoWeaponFire) SetEnabled(false);
    if (BarUI) BarUI->SetActive(false);
}

void kx_AutoWeaponFire::OnEnable() {
    // Dropping the camera makes the next Fire look it up again, so a new body is not aimed through
    // the old one's camera.
    kx_EventHandler::OnLocalPlayerSpawn().Subscribe(this, [this] { PlayerCamera.Reset(); });
    kx_EventHandler::OnLocalPlayerDeath().Subscribe(this, [this] {
        LastOverTime = -1;  // a reset now, whatever the last shot
        ResetAim();
        if (BarUI) BarUI->SetActive(false);
    });
    kx_EventHandler::OnChangeWeapon().Subscribe(this, [this](int id) { OnChangeWeapon(id); });
}

void kx_AutoWeaponFire::OnDisable() {
    kx_EventHandler::OnLocalPlayerSpawn().UnsubscribeOwner(this);
    kx_EventHandler::OnLocalPlayerDeath().UnsubscribeOwner(this);
    kx_EventHandler::OnChangeWeapon().UnsubscribeOwner(this);
}

// An id without weapon data leaves the previous gun in place.
void kx_AutoWeaponFire::OnChangeWeapon(int gunId) {
    if (const kx_GameData* data = kx_GameData::Instance())
        if (const kx_GunInfo* info = data->GetWeapon(gunId)) ActualGun = *info;
}

// The charge survives for 0.22 s after the last fire verdict: a target lost at 10.1 s after a
// verdict at 10.0 s can be fired on at once when the crosshair returns.
void kx_AutoWeaponFire::ResetAim() {
    if (!HitSome || eng::Time::time() - LastOverTime <= 0.22) return;
    HitSome = false;
    if (BarUI) BarUI->SetActive(false);
    if (BarImage) BarImage->SetFillAmount(0);
    waitTime = 0;
}

bool kx_AutoWeaponFire::Fire() {
    if (!PlayerCamera) PlayerCamera = eng::Ref<eng::Camera>(weapons::LocalBodyCamera());
    if (!PlayerCamera) return false;
    // With the default fields the reach is 50, or 3 for a knife and 150 for a sniper rifle.
    float range = ViewRange;
    if (ActualGun.Type == GunType::Knife) range = 3;
    if (ActualGun.Type == GunType::Sniper) range = ViewRange * SniperRangeMultiplier;
    if (ActualGun.Type == GunType::Grenade) return false;

    eng::Transform& cam = PlayerCamera->transform();
    phys::RaycastHit hit;
    if (!weapons::ViewRay(*PlayerCamera, cam.position(), cam.forward(), hit, range) ||
        !(hit.collider->CompareTag("BodyPart") || hit.collider->CompareTag("AI"))) {
        ResetAim();
        return false;
    }
    // In the one-team modes (FFA, GR, BR) everyone is an enemy; elsewhere a team-mate is not.
    if (!weapons::OneTeamMode(weapons::CurrentMode(*this)) &&
        weapons::IsTeamMate(hit.collider->transform().root()))
        return false;
    HitSome = true;
    // Tested before this frame's time is added: with a wait of 1 s and frames of 0.25 s, four
    // calls fill the bar and the fifth returns true. A wait of 0 fires on the first call.
    if (waitTime >= WaitToFireTime) {
        if (BarUI) BarUI->SetActive(false);
        LastOverTime = eng::Time::time();
        return true;
    }
    waitTime =
        core::Mathf::Clamp(waitTime + static_cast<float>(eng::Time::deltaTime()), 0.0f, WaitToFireTime);
    if (BarUI) BarUI->SetActive(true);
    if (BarImage) BarImage->SetFillAmount(WaitToFireTime > 0 ? waitTime / WaitToFireTime : 1);
    return false;
}
