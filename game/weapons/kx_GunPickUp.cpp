/*
 * Lets the local player take a weapon lying in the map. OnTriggerEnter makes the offer, OnUpdate
 * waits for E, and Pickup sends one request through the scene's kx_PickGunManager; Leave withdraws
 * the offer on exit or destruction. In Raycast mode the trigger only registers the pick-up with
 * the camera's ray, which casts while an id is registered and makes the offer through FocusThis.
 */
#include "game/weapons/kx_GunPickUp.h"

#include <algorithm>

#include "game/core/kx_GameData.h"
#include "game/weapons/WeaponLinks.h"
#include "game/weapons/kx_PickGunManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace {
const eng::WorldLocal<int> s_nextUnique;
const eng::SceneInstance<kx_CameraRay> s_cameraRay;

// The local player's own body, when `other` belongs to it.
net::NetworkView* LocalBody(phys::Collider& other) {
    eng::Transform& root = other.transform().root();
    if (!root.gameObject().CompareTag("Player")) return nullptr;
    auto* view = root.GetComponent<net::NetworkView>();
    return view && view->IsMine() ? view : nullptr;
}
}  // namespace

void kx_GunPickUp::Start() {
    uniqueLocal = ++s_nextUnique.Get();
    if (AutoDestroy) world().Destroy(gameObject(), DestroyIn);
    // Starts unarmed whatever the stored value, so OnTriggerEnter turns bodies away until
    // kArmDelay has passed.
    PickupOnCollide = false;
    Invoke("arm", kArmDelay, [this] { PickupOnCollide = true; });
}

// Without this, a pick-up destroyed with the player inside would leave its offer up or its id in
// the ray's list.
void kx_GunPickUp::OnDestroy() {
    Leave();
}

void kx_GunPickUp::OnTriggerEnter(phys::Collider& other) {
    if (!PickupOnCollide || weapons::MatchWaiting() || weapons::CurrentMode(*this) == GameMode::GR) return;
    net::NetworkView* body = LocalBody(other);
    if (!body) return;
    Into = true;
    // Where pick-ups overlap, the last one entered wins: OnUpdate compares itself with
    // LastTrigger, so one press of E takes a single weapon.
    if (kx_PickGunManager* pum = kx_PickGunManager::Instance())
        pum->LastTrigger = eng::Ref<kx_GunPickUp>(this);
    localPlayerIn = eng::Ref<net::NetworkView>(body);
    kx_GunManager* manager = body->GetComponentInChildren<kx_GunManager>(true);
    // A knife already carried cannot be taken again; any other weapon already carried adds ammunition.
    const kx_GameData* data = kx_GameData::Instance();
    const kx_GunInfo* info = data ? data->GetWeapon(GunID) : nullptr;
    Equiped = info && info->Type == GunType::Knife && manager && manager->IsEquipped(GunID);
    if (m_DetectMode == DetectMode::Trigger) {
        weapons::OfferPickUp(true, GunID, this, Equiped);
    } else if (kx_CameraRay* ray = kx_CameraRay::Instance()) {
        ray->SetActiver(true, uniqueLocal);
    }
}

void kx_GunPickUp::OnTriggerExit(phys::Collider& other) {
    if (!Into || !LocalBody(other)) return;
    Leave();
}

// Into lets this run once per visit, so an exit followed by destruction does not withdraw the
// offer twice.
void kx_GunPickUp::Leave() {
    if (!Into) return;
    Into = false;
    localPlayerIn.Reset();
    if (m_DetectMode == DetectMode::Trigger) {
        weapons::OfferPickUp(false, GunID, this, Equiped);
    } else {
        if (kx_CameraRay* ray = kx_CameraRay::Instance()) ray->SetActiver(false, uniqueLocal);
        if (isFocus) FocusThis(false);
    }
}

void kx_GunPickUp::OnUpdate() {
    if (!eng::Input::GetKeyDown(eng::KeyCode::E) || !Into || Equiped) return;
    if (m_DetectMode == DetectMode::Raycast && !isFocus) return;
    kx_PickGunManager* pum = kx_PickGunManager::Instance();
    if (!pum || pum->LastTrigger.Get() != this) return;
    Pickup();
}

void kx_GunPickUp::Pickup() {
    if (SentPickup || weapons::CurrentMode(*this) == GameMode::GR) return;
    kx_PickGunManager* pum = kx_PickGunManager::Instance();
    if (!pum) return;
    // Set only once a manager is found, so a call without one does not use up the single request.
    SentPickup = true;
    pum->SendPickUp(gameObject().name(), GunID, Info);
    weapons::OfferPickUp(false, GunID, this, Equiped);
}

void kx_GunPickUp::FocusThis(bool focus) {
    isFocus = focus;
    weapons::OfferPickUp(focus, GunID, this, Equiped);
}

// ---------------------------------------------------------------------------------------- focus ray

kx_CameraRay* kx_CameraRay::Instance() {
    return s_cameraRay.Get();
}

// Holds an id at most once, and the ray keeps checking while at least one remains.
void kx_CameraRay::SetActiver(bool add, int id) {
    auto it = std::find(activers.begin(), activers.end(), id);
    if (add && it == activers.end()) activers.push_back(id);
    if (!add && it != activers.end()) activers.erase(it);
    Checking = !activers.empty();
}

void kx_CameraRay::OnUpdate() {
    if (!Checking) {
        m_frame = 0;
        return;
    }
    const int frame = m_frame;
    // With 5 the counter runs 0, 1, 2, 3, 4 and the cast happens at 0, one frame in five. A value
    // of 0 or less holds it at 0, which casts every frame and avoids a modulo by zero.
    m_frame = CheckFrameRate > 0 ? (m_frame + 1) % CheckFrameRate : 0;
    if (frame != 0) return;
    phys::RaycastHit hit;
    kx_GunPickUp* seen = nullptr;
    // Triggers are ignored, so the ray meets solid colliders and not the area that detects the
    // player.
    if (phys::Physics::Raycast(transform().position(), transform().forward(), hit, DistanceCheck,
                               DetectLayers, phys::QueryTriggerInteraction::Ignore))
        seen = hit.collider->GetComponentInParent<kx_GunPickUp>();
    if (seen) {
        // The old pick-up loses focus first; the other way round, its withdrawal would come after
        // the new offer.
        if (Focused && Focused.Get() != seen) Focused->FocusThis(false);
        Focused = eng::Ref<kx_GunPickUp>(seen);
        seen->FocusThis(true);
    } else if (Focused) {
        Focused->FocusThis(false);
        Focused.Reset();
    }
}
