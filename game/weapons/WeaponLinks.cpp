#include "game/weapons/WeaponLinks.h"

#include "game/match/PropertiesKeys.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace weapons {

namespace {
const eng::WorldLocal<eng::Event<const kx_OnPickUpInfo&>> s_pickUpGun;

bool SameBody(const phys::RaycastHit& hit, const eng::Transform& root) {
    return hit.collider && &hit.collider->transform().root() == &root;
}
}  // namespace

BodyState ReadBody(const kx_Gun& gun) {
    return {};
}

void ReadControls(const kx_Gun& gun, kx_Gun::Controls& controls) {}

void WeaponState(const kx_Gun& gun, PlayerFPState state) {}

void GrenadeShown(const kx_Gun& gun, bool shown) {}

void SendFire(const kx_Gun& gun, int type, eng::Vector3 point) {}

void SendGrenade(const kx_Gun& gun, float spread, eng::Vector3 position, eng::Quaternion rotation,
                 eng::Vector3 angular) {}

void SendWeaponBlocked(const kx_GunManager& manager, bool blocked) {}

void StampShooter(const eng::Component& shooter, BulletData& data) {
    data.From = net::Network::NickName();
    data.Actor = net::Network::LocalActor();
}

int LocalBodyViewId() {
    return 0;
}

bool ViewRay(const eng::Component& shooter, eng::Vector3 origin, eng::Vector3 direction, phys::RaycastHit& hit,
             float maxDistance, int layerMask) {
    const eng::Transform& root = shooter.transform().root();
    if (!phys::Physics::Raycast(origin, direction, hit, maxDistance, layerMask, phys::QueryTriggerInteraction::Ignore))
        return false;
    if (!SameBody(hit, root)) return true;
    // The shooter's own hit boxes are in the way: take the first hit beyond them.
    for (const phys::RaycastHit& h :
         phys::Physics::RaycastAll(origin, direction, maxDistance, layerMask, phys::QueryTriggerInteraction::Ignore)) {
        if (!SameBody(h, root)) {
            hit = h;
            return true;
        }
    }
    return false;
}

eng::Camera* LocalBodyCamera() {
    return nullptr;
}

bool IsTeamMate(const eng::Transform& root) {
    return false;
}

GameMode CurrentMode(const eng::Component& c) {
    if (!net::Network::InRoom() || !net::Network::Room()) return GameMode::FFA;
    std::optional<std::string> name = net::Network::Room()->properties.GetString(PropertiesKeys::GameModeKey);
    for (GameMode mode : {GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::CP, GameMode::GR, GameMode::DM,
                          GameMode::BR}) {
        if (name && *name == ToString(mode)) return mode;
    }
    return GameMode::FFA;
}

bool OneTeamMode(GameMode mode) {
    return mode == GameMode::FFA || mode == GameMode::GR || mode == GameMode::BR;
}

bool MatchWaiting() {
    return false;
}

void ApplyHit(const phys::RaycastHit& hit, const BulletData& data, eng::Vector3 from) {}

void SetUpProjectile(eng::GameObject& projectile, const BulletData& data) {}

void Subscribe(kx_Gun& gun) {}
void Unsubscribe(kx_Gun& gun) {}
void AmmoChanged(const kx_Gun& gun) {}
void FireTypeShown(const kx_Gun& gun) {}
void Shake(const kx_Gun& gun, float amount, float duration, float intense, bool aim) {}
void Notify(const std::string& text) {}
void LoadoutShown(const kx_GunManager& manager) {}
void LoadoutMarked(const kx_GunManager& manager, int slot) {}
void WeaponChanged(const kx_GunManager& manager, int gunId) {}
void OfferPickUp(bool offer, int gunId, kx_GunPickUp* pickup, bool equipped) {}

eng::Event<const kx_OnPickUpInfo&>& PickUpGunEvent() {
    return s_pickUpGun.Get();
}

}  // namespace weapons
