#pragma once
// Where the weapons meet the rest of the game: the body they are carried by (movement state,
// touch controls, the network synchroniser), the match (mode, state, damage), the HUD and the
// events of the local player. Kept in one place so that the weapon classes read as their own rules.
#include <string>

#include "game/core/GameTypes.h"
#include "game/weapons/BulletData.h"
#include "game/weapons/kx_Gun.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace eng {
class Camera;
class Component;
class Transform;
class GameObject;
}  // namespace eng
namespace phys {
struct RaycastHit;
}
class kx_GunManager;
class kx_GunPickUp;

namespace weapons {

struct BodyState {
    bool running = false;
    bool crouching = false;
    float runFov = 0;
};

// --- the body
BodyState ReadBody(const kx_Gun& gun);
void ReadControls(const kx_Gun& gun, kx_Gun::Controls& controls);
void WeaponState(const kx_Gun& gun, PlayerFPState state);
void GrenadeShown(const kx_Gun& gun, bool shown);
void SendFire(const kx_Gun& gun, int type, eng::Vector3 point);
void SendGrenade(const kx_Gun& gun, float spread, eng::Vector3 position, eng::Quaternion rotation,
                 eng::Vector3 angular);
void SendWeaponBlocked(const kx_GunManager& manager, bool blocked);
// The shooter's nickname and actor for the damage it deals.
void StampShooter(const eng::Component& shooter, BulletData& data);
// The view id of the local player's body (0 when it has none).
int LocalBodyViewId();
// `c` belongs to the local player's own body.
bool IsLocalBody(const eng::Component& c);

// --- queries
// What a shot meets first along the ray: a hit box or anything solid, never a body's movement
// capsule (the hit boxes are inside it) nor anything of the body `owner` (the shooter; may be null).
bool ShotRay(const eng::Transform* owner, eng::Vector3 origin, eng::Vector3 direction, float maxDistance,
             int layerMask, phys::RaycastHit& hit);
// The same from the shooter's view.
bool ViewRay(const eng::Component& shooter, eng::Vector3 origin, eng::Vector3 direction,
             phys::RaycastHit& hit, float maxDistance, int layerMask = ~(1 << 2));

// The camera of the local player's body, when it has one.
eng::Camera* LocalBodyCamera();
// The body `root` belongs to a player with the local player's team value (in the one-team modes
// that is everyone: callers test the mode first).
bool IsTeamMate(const eng::Transform& root);

// --- the match
GameMode CurrentMode(const eng::Component& c);
bool OneTeamMode(GameMode mode);
bool MatchWaiting();
// A hit by the local player's shot or strike: a hit box takes the damage (the head gives a
// headshot); a remote replay (isNetwork) never damages. `from` is where the damage came from.
void ApplyHit(const phys::RaycastHit& hit, const BulletData& data, eng::Vector3 from);
void SetUpProjectile(eng::GameObject& projectile, const BulletData& data);

// --- events and HUD
// The game's events and the touch fire and reload buttons, while the weapon is out.
void Subscribe(kx_Gun& gun);
void Unsubscribe(kx_Gun& gun);
void AmmoChanged(const kx_Gun& gun);
void FireTypeShown(const kx_Gun& gun);
void Shake(const kx_Gun& gun, float amount, float duration, float intense, bool aim);
void Notify(const std::string& text);
void LoadoutShown(const kx_GunManager& manager);
void LoadoutMarked(const kx_GunManager& manager, int slot);
void WeaponChanged(const kx_GunManager& manager, int gunId);
void OfferPickUp(bool offer, int gunId, kx_GunPickUp* pickup, bool equipped);

}  // namespace weapons
