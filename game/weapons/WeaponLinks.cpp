/*
 * Carries calls between the weapon classes and the body, network, match and HUD, so that a weapon
 * needs none of those types itself. Body functions start from the root of the weapon's hierarchy,
 * while match and HUD functions go through shared instances. A missing partner, such as a body
 * without a synchroniser or a scene without a HUD, generally turns the call into a no-op or a
 * default answer. Shots pass through ShotRay to find what they meet, then through ApplyHit to deal
 * damage and confirm it on the crosshair.
 */
#include "game/weapons/WeaponLinks.h"

#include "game/body/kx_FirstPersonController.h"
#include "game/body/kx_PlayerSync.h"
#include "game/body/touch/kx_TouchHelper.h"
#include "game/core/kx_GameData.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/match/MatchState.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_BodyPart.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/weapons/kx_BulletTarget.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_GunPickUp.h"
#include "game/weapons/kx_WeaponHUD.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace weapons {

namespace {
// Looks only at the root object, so it works from a weapon at any depth of the body. Callers must
// handle nullptr.
kx_PlayerSync* Sync(const eng::Component& c) {
    return c.transform().root().GetComponent<kx_PlayerSync>();
}

// Starts at `t` itself and climbs to the root; the nearest match wins. The cast also accepts
// classes derived from T.
template <typename T>
T* InParents(eng::Transform* t) {
    for (; t; t = t->parent()) {
        for (const auto& c : t->gameObject().Components())
            if (auto* found = dynamic_cast<T*>(c.get())) return found;
    }
    return nullptr;
}
}  // namespace

// Without a controller on the root the defaults stand: not running, not crouching and a runFov of
// 0.
BodyState ReadBody(const kx_Gun& gun) {
    BodyState s;
    if (const auto* c = gun.transform().root().GetComponent<kx_FirstPersonController>()) {
        s.running = c->State == PlayerState::Running;
        s.crouching = c->Crounching;
        s.runFov = c->RunFov;
    }
    return s;
}

// Writes to `controls` only when an active touch canvas exists; otherwise the caller's values
// stay, so they must be set beforehand.
void ReadControls(const kx_Gun& gun, kx_Gun::Controls& controls) {
    if (!gun.world().IsMobile()) return;  // only the phone build has the touch canvas
    if (const kx_TouchHelper* touch = kx_TouchHelper::Instance(); touch && touch->isActiveAndEnabled()) {
        controls.fireHeld = touch->FireDown;
        controls.aim = touch->isAim;
    }
}

void WeaponState(const kx_Gun& gun, PlayerFPState state) {
    if (auto* sync = Sync(gun)) sync->FPState = state;
}

void GrenadeShown(const kx_Gun& gun, bool shown) {
    if (auto* sync = Sync(gun)) sync->SetActiveGrenade(shown);
}

// `type` is cast without a range check and must already be a GunType value.
void SendFire(const kx_Gun& gun, int type, eng::Vector3 point) {
    if (auto* sync = Sync(gun)) sync->IsFire(static_cast<GunType>(type), point);
}

void SendGrenade(const kx_Gun& gun, float spread, eng::Vector3 position, eng::Quaternion rotation,
                 eng::Vector3 angular) {
    if (auto* sync = Sync(gun)) sync->IsFireGrenade(spread, position, rotation, angular);
}

void SendWeaponBlocked(const kx_GunManager& manager, bool blocked) {
    if (auto* sync = Sync(manager)) sync->SetWeaponBlocked(blocked);
}

// The handlers hold a reference to the gun, so it must be unsubscribed before it is destroyed. The
// gun's address is the owner key that removes them.
void TouchFire(kx_Gun& gun, bool subscribe) {
    kx_TouchHelper::Events& touch = kx_TouchHelper::Class();
    if (!subscribe) {
        touch.OnFireClick.UnsubscribeOwner(&gun);
        touch.OnReload.UnsubscribeOwner(&gun);
        return;
    }
    touch.OnFireClick.Subscribe(&gun, [&gun] { gun.OnFire(); });
    touch.OnReload.Subscribe(&gun, [&gun] { gun.OnReload(); });
}

// Writes this peer's identity whichever shooter is passed, and overwrites Cause. A bot's weapon
// must therefore set its own From and Cause instead.
void StampShooter(const eng::Component& shooter, BulletData& data) {
    data.From = net::Network::NickName();
    data.Actor = net::Network::LocalActor();
    data.Cause = DamageCause::Player;
}

int LocalBodyViewId() {
    return kx_GameManager::Class().m_view;
}

bool IsLocalBody(const eng::Component& c) {
    const auto* view = c.transform().root().GetComponent<net::NetworkView>();
    return !view || view->IsMine();  // a body without a network identity belongs to this peer
}

// Gives nullptr when there is no game manager, no living reference to the body, or no camera under
// it.
eng::Camera* LocalBodyCamera() {
    kx_GameManager* gm = kx_GameManager::Instance();
    eng::GameObject* body = gm ? gm->OurPlayer.Get() : nullptr;
    return body ? body->GetComponentInChildren<eng::Camera>() : nullptr;
}

// The local player's own body is not a team mate, and neither is one without a network view,
// although IsLocalBody counts that one as local.
bool IsTeamMate(const eng::Transform& root) {
    const auto* view = root.GetComponent<net::NetworkView>();
    if (!view || view->IsMine()) return false;
    const net::Player* owner = view->Owner();
    // The same team value (in one-team modes everyone has the same one: callers decide by mode).
    return owner && PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()) ==
                        PlayerProperties::GetPlayerTeam(owner);
}

// The single ray settles the usual case; all hits are gathered only when the nearest is something
// a shot passes through. With the shooter's own capsule at 0.3, a hit box at 12 and a wall at 20,
// the first ray stops at 0.3 and the loop then returns the hit box at 12. This relies on
// RaycastAll listing hits from near to far.
bool ShotRay(const eng::Transform* owner, eng::Vector3 origin, eng::Vector3 direction, float maxDistance,
             int layerMask, phys::RaycastHit& hit) {
    // Any character's movement capsule is passed, not just the shooter's. `owner` must be a root
    // transform, since it is compared with the collider's root; null switches that test off.
    auto passes = [owner](const phys::RaycastHit& h) {
        if (!h.collider) return true;
        if (dynamic_cast<const phys::CharacterController*>(h.collider)) return true;
        return owner && &h.collider->transform().root() == owner;
    };
    if (!phys::Physics::Raycast(origin, direction, hit, maxDistance, layerMask,
                                phys::QueryTriggerInteraction::Ignore))
        return false;
    if (!passes(hit)) return true;
    // Something the shot goes through is first: take the first hit beyond it.
    for (const phys::RaycastHit& h : phys::Physics::RaycastAll(origin, direction, maxDistance, layerMask,
                                                               phys::QueryTriggerInteraction::Ignore)) {
        if (!passes(h)) {
            hit = h;
            return true;
        }
    }
    // At this point `hit` still holds the object that was passed through, so callers must not read
    // it after a false result.
    return false;
}

bool ViewRay(const eng::Component& shooter, eng::Vector3 origin, eng::Vector3 direction,
             phys::RaycastHit& hit, float maxDistance, int layerMask) {
    return ShotRay(&shooter.transform().root(), origin, direction, maxDistance, layerMask, hit);
}

// Compares the room's mode name with the text of each known mode. Outside a room, or with a
// missing or unknown name, the answer is FFA.
GameMode CurrentMode(const eng::Component& c) {
    if (!net::Network::InRoom() || !net::Network::Room()) return GameMode::FFA;
    std::optional<std::string> name = net::Network::Room()->properties.GetString(PropertiesKeys::GameModeKey);
    // A mode that is not in this list is read as FFA, so a new one has to be added here.
    for (GameMode mode : {GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::CP, GameMode::GR,
                          GameMode::DM, GameMode::BR}) {
        if (name && *name == ToString(mode)) return mode;
    }
    return GameMode::FFA;
}

bool OneTeamMode(GameMode mode) {
    return mode == GameMode::FFA || mode == GameMode::GR || mode == GameMode::BR;
}

// Without a game manager the match does not count as waiting.
bool MatchWaiting() {
    const kx_GameManager* gm = kx_GameManager::Instance();
    return gm && gm->GameMatchState == MatchState::Waiting;
}

// Remote replays leave at once, so a shot seen on several peers deals damage only from the copy
// that is not a replay. A body part or a target may refuse the damage, and the crosshair reacts
// only to an accepted hit.
void ApplyHit(const phys::RaycastHit& hit, const BulletData& data, eng::Vector3 from) {
    if (data.isNetwork || !hit.collider) return;
    bool accepted = false;
    // The body part must sit on the collider itself, while a target may be any parent of it. A
    // body part also comes first: if it refuses the damage, no target is tried.
    if (auto* part = hit.collider->GetComponent<kx_BodyPart>()) {
        accepted = part->GetDamage(data.Damage, data.From, data.Cause, from, data.WeaponID);
    } else if (auto* target = InParents<kx_BulletTarget>(&hit.collider->transform())) {
        DamageData d;
        d.Damage = data.Damage;
        d.From = data.From;
        d.Cause = data.Cause;
        d.Direction = from;
        d.GunID = data.WeaponID;
        // An Actor of 0, the default in BulletData, leaves the damage without an actor.
        if (data.Actor > 0) d.Actor = net::PlayerRef{data.Actor};
        accepted = target->OnBulletHit(d, hit);
    }
    // A bot's hit can be accepted too, but it must not show as a hit by the local player.
    if (accepted && data.Cause == DamageCause::Player)
        if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) cross->OnHit();
}

// The projectile must already be turned the right way, because its forward is read once: a Speed
// of 20 gives 20 units per second along it. Without a rigidbody nothing happens.
void SetUpProjectile(eng::GameObject& projectile, const BulletData& data) {
    // Thrown along its forward at the weapon's throw speed; what it does on landing is its own.
    if (auto* body = projectile.GetComponent<phys::Rigidbody>())
        body->SetVelocity(projectile.transform().forward() * data.Speed);
}

// The gun is the owner of every handler and is captured by reference. Each event added here needs
// its counterpart in Unsubscribe, or the handler could be called on a gun that is put away or
// gone.
void Subscribe(kx_Gun& gun) {
    TouchFire(gun, true);
    kx_EventHandler::OnKitAmmo().Subscribe(&gun, [&gun](int bullets, int clips, int projectiles) {
        gun.OnPickUpAmmo(bullets, clips, projectiles);
    });
    kx_EventHandler::OnRoundEnd().Subscribe(&gun, [&gun] { gun.OnRoundEnd(); });
}

void Unsubscribe(kx_Gun& gun) {
    TouchFire(gun, false);
    kx_EventHandler::OnKitAmmo().UnsubscribeOwner(&gun);
    kx_EventHandler::OnRoundEnd().UnsubscribeOwner(&gun);
}

// Like the other HUD calls here, this does nothing when no HUD exists, so weapons can report
// changes without checking.
void AmmoChanged(const kx_Gun& gun) {
    if (kx_WeaponHUD* hud = kx_WeaponHUD::Instance()) hud->ShowAmmo(gun);
}

void FireTypeShown(const kx_Gun& gun) {
    if (kx_WeaponHUD* hud = kx_WeaponHUD::Instance()) hud->ShowFireType(gun.FireTypeText);
}

// Raised as an event for whoever listens; the gun itself is not passed on.
void Shake(const kx_Gun& gun, float amount, float duration, float intense, bool aim) {
    kx_EventHandler::PlayerLocalShakeEvent(amount, duration, intense, aim);
}

void Notify(const std::string& text) {
    if (kx_WeaponHUD* hud = kx_WeaponHUD::Instance()) hud->Notify(text);
}

void LoadoutShown(const kx_GunManager& manager) {
    if (kx_WeaponHUD* hud = kx_WeaponHUD::Instance()) hud->ShowLoadout(manager);
}

void LoadoutMarked(const kx_GunManager& manager, int slot) {
    if (kx_WeaponHUD* hud = kx_WeaponHUD::Instance()) hud->MarkSlot(slot);
}

void WeaponChanged(const kx_GunManager& manager, int gunId) {
    kx_EventHandler::ChangeWeaponEvent(gunId);
}

void OfferPickUp(bool offer, int gunId, kx_GunPickUp* pickup, bool equipped) {
    if (kx_WeaponHUD* hud = kx_WeaponHUD::Instance()) hud->SetPickUp(offer, gunId, pickup, equipped);
}

}  // namespace weapons
