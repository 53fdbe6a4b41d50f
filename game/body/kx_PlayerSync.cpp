/*
 * Carries a body's pose, movement state and weapon from its owner to the copies on other peers.
 * The owner's OnSerializeView writes a record; the reading overload checks it as a whole, feeds
 * the pose to m_interpolator and keeps the rest in fields, which OnUpdate applies every frame.
 * SlowLoop refreshes name and team, and TeamTreatment turns them into damage and collision
 * settings. Shots, grenades, weapon blocking, customisation and the parachute travel outside the
 * stream, as remote calls registered by name in RegisterRpcs. Awake has to run first, because it
 * fills the references the other methods use.
 */
#include "game/body/kx_PlayerSync.h"

#include <cmath>

#include "game/body/BodyLinks.h"
#include "game/body/kx_DrawName.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/body/kx_NetworkGun.h"
#include "game/body/kx_PlayerAnimations.h"
#include "game/core/kx_GameData.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "platform/core/Mathf.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"

using eng::Vector3;

namespace {
constexpr int kLoggedDrops = 20;  // log lines per body for refused records and calls
// Exclusive bound on streamed weapon ids: -1 (no weapon) to 4095 pass, 4096 makes the reader
// refuse the whole record.
constexpr int kMaxWeaponId = 4096;

// The table is indexed by the numeric weapon type, so its order must follow GunType. Anything
// outside 0 to 6, such as the -1 passed when a gun has no info, gives "Unknown".
const char* GunTypeName(int type) {
    static const char* const kNames[] = {"Shotgun", "Machinegun", "Sniper", "Pistol",
                                         "Burst",   "Grenade",    "Knife"};
    return type >= 0 && type < 7 ? kNames[type] : "Unknown";
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(eng::Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// n is the squared length, so lengths of about 0.71 to 1.22 pass and rounding in transit is
// tolerated. A zero quaternion (n = 0) is refused, which lets callers normalize the result without
// dividing by zero.
bool ValidRotation(eng::Quaternion q) {
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return Finite(q) && n > 0.5f && n < 1.5f;
}

// Accepts the range from Idle to Climbing. A state added after Climbing would make peers refuse
// the record until this bound moves too.
bool ValidState(int s) {
    return s >= static_cast<int>(PlayerState::Idle) && s <= static_cast<int>(PlayerState::Climbing);
}

// FireAiming is tested on its own, so its number need not follow the 0 to 4 range.
bool ValidFPState(int s) {
    return (s >= 0 && s <= 4) || s == static_cast<int>(PlayerFPState::FireAiming);
}

}  // namespace

// Looks through inactive children too, and finds the weapons by dynamic_cast. The result is held
// as a plain Component, so users such as the stream writer cast it back to kx_BodyWeapons.
eng::Component* FindBodyWeapons(const eng::GameObject& body) {
    for (eng::Component* c : body.GetComponentsInChildren<eng::Component>(true))
        if (dynamic_cast<kx_BodyWeapons*>(c)) return c;
    return nullptr;
}

// A body without a view counts as not remote, so OnUpdate leaves it alone.
bool kx_PlayerSync::IsRemote() const {
    const net::NetworkView* view = View();
    return view && !view->IsMine();
}

phys::CharacterController* kx_PlayerSync::IgnoredLocalCapsule() const {
    return m_pairedLocal.Get();
}

void kx_PlayerSync::Awake() {
    // Must be set before IsRemote is asked below; without the view a remote copy would pass for
    // the local body and keep its LocalOnly parts active.
    m_view = eng::Ref<net::NetworkView>(GetComponentInParent<net::NetworkView>());
    // With neither a connection nor offline mode there is nobody to synchronise with, so the
    // component removes itself and the references below stay empty.
    if (!net::Network::IsConnected() && !net::Network::IsOfflineMode()) {
        world().Destroy(*this);
        return;
    }
    eng::GameObject& root = transform().root().gameObject();
    if (IsRemote()) {
        if (eng::Transform* head = HeatTarget.Get()) head->gameObject().SetActive(true);
        for (const eng::Ref<eng::GameObject>& part : LocalOnly)
            if (eng::GameObject* o = part.Get()) o->SetActive(false);
    }
    // The interpolator takes its delay and extrapolation limit here, so both fields have to be set
    // before Awake.
    m_interpolator = net::TransformInterpolator(InterpolationDelay, MaxExtrapolation);
    Controller =
        eng::Ref<kx_FirstPersonController>(root.GetComponentInChildren<kx_FirstPersonController>(true));
    m_PlayerAnimation = eng::Ref<kx_PlayerAnimations>(root.GetComponentInChildren<kx_PlayerAnimations>(true));
    DrawName = eng::Ref<kx_DrawName>(root.GetComponentInChildren<kx_DrawName>(true));
    m_CController = eng::Ref<phys::CharacterController>(root.GetComponent<phys::CharacterController>());
    PDM = eng::Ref<eng::Component>(BodyLinks::DamageManager(root));
    GManager = eng::Ref<eng::Component>(FindBodyWeapons(root));
    // Read once, when the body wakes; TeamTreatment then uses the stored value every frame.
    if (const net::CurrentRoom* room = net::Network::Room())
        FrienlyFire = room->properties.GetBool(PropertiesKeys::RoomFrienlyFire, false);
}

void kx_PlayerSync::Start() {
    // The first run has no delay, so name and team are filled in early; after that a team change
    // is noticed within about a second.
    InvokeRepeating("SlowLoop", 0, 1, [this] { SlowLoop(); });
}

void kx_PlayerSync::OnDisable() {
    const kx_GameData* data = kx_GameData::Instance();
    if (data && data->DropGunOnDeath)
        if (eng::Transform* guns = NetGunsRoot.Get()) guns->gameObject().SetActive(false);
}

// Without an owner the method returns early and the last known name, team and friend flag stay in
// force.
void kx_PlayerSync::SlowLoop() {
    const net::NetworkView* view = View();
    const net::Player* owner = view ? view->Owner() : nullptr;
    if (!owner) return;
    RemotePlayerName = owner->nickname;
    RemoteTeam = PlayerProperties::GetPlayerTeam(owner);
    transform().root().gameObject().SetName(RemotePlayerName);
    if (kx_DrawName* tag = DrawName.Get()) tag->SetName(RemotePlayerName);
    isFriend = RemoteTeam == PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer());
    m_oneTeamMode = BodyLinks::IsOneTeamMode();
}

// ------------------------------------------------------------------------------------- streaming

void kx_PlayerSync::OnSerializeView(net::StreamWriter& stream) {
    // The order and types of these writes are the record's format, and the reader takes the values
    // in the same sequence. SynchronizePosition and SynchronizeRotation must agree on both sides:
    // a position written but not read would shift every value after it.
    eng::Transform& body = transform().root();
    // The pose helpers: position, rotation and when they were taken (service time), so that the
    // copies place the pose at the owner's moment rather than at the moment it was relayed.
    if (SynchronizePosition) stream.Write(body.localPosition());
    if (SynchronizeRotation) stream.Write(body.localRotation());
    stream.Write(net::Network::ServerTime());
    const eng::Transform* head = HeatTarget.Get();
    const kx_FirstPersonController* controller = Controller.Get();
    // The weapons layer may equip the body after it woke.
    if (!GManager) GManager = eng::Ref<eng::Component>(FindBodyWeapons(body.gameObject()));
    const auto* weapons = dynamic_cast<const kx_BodyWeapons*>(GManager.Get());
    // The head pose is in world space, unlike the local pose of the body above. With no head
    // target the body's own pose is sent instead, so the record keeps its length.
    stream.Write(head ? head->position() : body.position());
    stream.Write(head ? head->rotation() : body.rotation());
    stream.Write(static_cast<int32_t>(controller ? controller->State : PlayerState::Idle));
    stream.Write(controller ? controller->isGrounded() : true);
    stream.Write(static_cast<int32_t>(weapons ? weapons->CurrentGunID() : -1));
    stream.Write(static_cast<int32_t>(FPState));
    stream.Write(controller ? controller->Velocity : Vector3{});
}

void kx_PlayerSync::OnSerializeView(net::StreamReader& stream, const net::NetworkMessageInfo& info) {
    // Checked before anything is read, so a stranger's record cannot change a field other than the
    // counter.
    if (!info.senderIsOwner) {
        // The counter goes on rising after the log falls silent: values 0 to 19 are logged, later
        // drops are just counted.
        if (DroppedRecords++ < kLoggedDrops)
            eng::Debug::LogWarning("Body record from actor " + std::to_string(info.sender) +
                                   ", who does not own the body, was dropped");
        return;
    }
    eng::Transform& body = transform().root();
    // Start from the current pose, so that with a synchronise flag off the interpolator still
    // receives a usable position and rotation.
    Vector3 position = body.localPosition();
    eng::Quaternion rotation = body.localRotation();
    if (SynchronizePosition) {
        auto p = stream.ReadVector3();
        if (p) position = *p;
    }
    if (SynchronizeRotation) {
        auto r = stream.ReadQuaternion();
        if (r) rotation = *r;
    }
    auto taken = stream.ReadDouble();
    auto headPos = stream.ReadVector3();
    auto headRot = stream.ReadQuaternion();
    auto state = stream.ReadInt();
    auto grounded = stream.ReadBool();
    auto gun = stream.ReadInt();
    auto fpState = stream.ReadInt();
    auto vel = stream.ReadVector3();
    // Asked after the last read, and tested first in the conditions below, because the values may
    // be dereferenced only when every read succeeded.
    const bool complete = !stream.Failed();
    // A pose from the future, or older than the interpolation keeps, is not believed either.
    const double now = net::Network::ServerTime();
    // With now = 100, a pose taken between 90 and 101 is accepted. The extra second allows for
    // clocks that differ a little between peers.
    const bool timely = complete && std::isfinite(*taken) && *taken <= now + 1.0 && *taken >= now - 10.0;
    // One bad value refuses the whole record before any field is stored, so the pose, state and
    // weapon kept by the copy come from the same record.
    if (!complete || !timely || !Finite(position) || !ValidRotation(rotation) || !Finite(*headPos) ||
        !ValidRotation(*headRot) || !ValidState(*state) || *gun < -1 || *gun >= kMaxWeaponId ||
        !ValidFPState(*fpState) || !Finite(*vel)) {
        if (DroppedRecords++ < kLoggedDrops)
            eng::Debug::LogWarning(
                "Body record of '" + transform().root().gameObject().name() +
                "' was not applied: a value is missing, of the wrong type or out of range");
        return;
    }
    // The smaller time wins, so an owner whose clock runs ahead cannot date a pose later than its
    // message: taken at 100.4 in a message stamped 100.1, it is filed under 100.1.
    m_interpolator.Add(std::min(*taken, info.serverTime), position, rotation.normalized());
    HeadPos = *headPos;
    HeadRot = headRot->normalized();
    m_state = *state;
    m_grounded = *grounded;
    CurNetGun = *gun;
    FPState = static_cast<PlayerFPState>(*fpState);
    velocity = *vel;
    m_ReceivedNetworkUpdate = true;
}

// ------------------------------------------------------------------------------ every frame, remote

void kx_PlayerSync::OnUpdate() {
    if (!IsRemote() || !net::Network::InRoom()) return;
    const float dt = static_cast<float>(eng::Time::deltaTime());
    // Until the first accepted record HeadPos is still its default, and applying it would pull the
    // head target towards the origin.
    if (m_ReceivedNetworkUpdate) {
        if (auto s = m_interpolator.Sample(net::Network::ServerTime())) {
            eng::Transform& body = transform().root();
            if (SynchronizePosition) body.SetLocalPosition(s->position);
            if (SynchronizeRotation) body.SetLocalRotation(s->rotation);
        }
        if (eng::Transform* head = HeatTarget.Get()) {
            // Moves the head target a fraction of the remaining way: at 60 frames per second and
            // SmoothingDelay 5 that is about 0.083 per frame. A larger SmoothingDelay therefore
            // follows faster. The rotation is set directly, without smoothing.
            if (dt > 0) head->SetPosition(Vector3::Lerp(head->position(), HeadPos, dt * SmoothingDelay));
            head->SetRotation(HeadRot);
        }
    }
    if (kx_PlayerAnimations* anim = m_PlayerAnimation.Get()) {
        anim->state = m_state;
        anim->grounded = m_grounded;
        anim->velocity = velocity;
        anim->FPState = FPState;
    }
    TeamTreatment();
    // While weapons are blocked this call has to be skipped, since it would switch on again the
    // gun that RPCSetWBlocked has just hidden.
    if (!isWeaponBlocked) ShowGun(CurNetGun, true);
}

// Runs every frame on remote bodies. An enemy takes damage and shows its name just to spectators;
// a team-mate shows its name at all times, has its capsule off and its colliders ignored by the
// local capsule. In one-team mode nobody counts as a team-mate.
void kx_PlayerSync::TeamTreatment() {
    eng::Component* pdm = PDM.Get();
    const bool teamMate = !m_oneTeamMode && isFriend;
    phys::CharacterController* capsule = m_CController.Get();
    if (!teamMate) {
        if (pdm) BodyLinks::SetDamageEnabled(*pdm, true);
        if (kx_DrawName* tag = DrawName.Get()) tag->Show(BodyLinks::IsSpectating());
        // Undoes the pairs and the disabled capsule once, on the change from team-mate to enemy,
        // and otherwise leaves the capsule's state alone.
        if (m_lastWasFriend) {
            // Was a team-mate (a team change): it blocks the local body again.
            ClearTeamMatePairs();
            if (capsule) capsule->SetEnabled(true);
            m_lastWasFriend = false;
        }
        return;
    }
    m_lastWasFriend = true;
    if (pdm) BodyLinks::SetDamageEnabled(*pdm, FrienlyFire);
    if (kx_DrawName* tag = DrawName.Get()) tag->Show(true);
    if (capsule && capsule->enabled()) capsule->SetEnabled(false);
    // The pairs hold between this body and the local body of now: a new local body (a respawn)
    // needs them again, and with no local body there is nothing to pair with.
    eng::GameObject* local = BodyLinks::LocalBody();
    // The capsule is looked up again only when the local body differs from the remembered one,
    // which spares a component search per frame.
    if (m_localBody.Get() != local) {
        m_localBody = eng::Ref<eng::GameObject>(local);
        m_localCapsule = eng::Ref<phys::CharacterController>(
            local ? local->GetComponent<phys::CharacterController>() : nullptr);
    }
    phys::CharacterController* localCapsule = m_localCapsule.Get();
    if (!localCapsule) return;
    // Pairs are set once per local capsule; a respawn brings a different capsule and so a new
    // round.
    if (m_pairedLocal.Get() != localCapsule) SetTeamMatePairs(localCapsule);
}

// Solid colliders of the whole body, inactive ones included. Triggers are left out, and so is the
// character capsule, which the callers pair separately.
std::vector<phys::Collider*> kx_PlayerSync::HitBoxes() const {
    std::vector<phys::Collider*> boxes;
    for (phys::Collider* c : transform().root().gameObject().GetComponentsInChildren<phys::Collider>(true))
        if (!c->isTrigger && c != m_CController.Get()) boxes.push_back(c);
    return boxes;
}

// Clears first, so that a previous local capsule does not keep its ignore pairs when m_pairedLocal
// moves on to the new one.
void kx_PlayerSync::SetTeamMatePairs(phys::CharacterController* local) {
    ClearTeamMatePairs();
    for (phys::Collider* box : HitBoxes()) phys::Physics::IgnoreCollision(*box, *local, true);
    if (phys::CharacterController* capsule = m_CController.Get())
        phys::Physics::IgnoreCollision(*capsule, *local, true);
    m_pairedLocal = eng::Ref<phys::CharacterController>(local);
    SendInfo = true;
}

void kx_PlayerSync::ClearTeamMatePairs() {
    phys::CharacterController* local = m_pairedLocal.Get();
    // If the paired capsule no longer exists there are no pairs to restore, but the reference and
    // SendInfo are still reset.
    if (local) {
        for (phys::Collider* box : HitBoxes()) phys::Physics::IgnoreCollision(*box, *local, false);
        if (phys::CharacterController* capsule = m_CController.Get())
            phys::Physics::IgnoreCollision(*capsule, *local, false);
    }
    m_pairedLocal.Reset();
    SendInfo = false;
}

// -------------------------------------------------------------------------------- third-person guns

void kx_PlayerSync::ShowGun(int id, bool makeCurrent) {
    // Called every frame from OnUpdate, so an unchanged id ends here. With id 3 the first call
    // sets m_shownGun to 3 and the following ones return at once.
    if (id == m_shownGun && makeCurrent) return;
    // -2 matches no streamed id, since those start at -1. A display that does not make the gun
    // current thus forces the next current one to go through the list again.
    m_shownGun = makeCurrent ? id : -2;
    for (const eng::Ref<kx_NetworkGun>& ref : NetworkGuns) {
        kx_NetworkGun* gun = ref.Get();
        if (!gun) continue;
        const bool shown = gun->GetWeaponID() == id;
        if (gun->gameObject().activeSelf() != shown) gun->gameObject().SetActive(shown);
        // CurrenGun and the animator's weapon type change just when another gun becomes current.
        // An id without a matching gun hides them all but leaves CurrenGun as it was, which is why
        // handlers check that it is active.
        if (shown && makeCurrent && CurrenGun.Get() != gun) {
            CurrenGun = eng::Ref<kx_NetworkGun>(gun);
            if (const kx_GunInfo* info = gun->Info()) SetNetworkWeapon(static_cast<int>(info->Type));
        }
    }
}

// For the local body the id comes from its weapon manager, and CurrenGun and the animation are
// left untouched.
void kx_PlayerSync::CurrentTPVGun(bool local) {
    int id = CurNetGun;
    if (local) {
        const auto* weapons = dynamic_cast<const kx_BodyWeapons*>(GManager.Get());
        id = weapons ? weapons->CurrentGunID() : -1;
    }
    ShowGun(id, !local);
}

void kx_PlayerSync::SetNetworkWeapon(int weaponType) {
    cacheWeaponType = weaponType;
    if (kx_PlayerAnimations* anim = m_PlayerAnimation.Get()) {
        anim->cacheWeaponType = weaponType;
        // While blocked, the type is merely remembered; RPCSetWBlocked hands it to the animator
        // when the block ends.
        if (!isWeaponBlocked) anim->SetWeaponType(weaponType);
    }
}

// ------------------------------------------------------------------------------------- remote calls

void kx_PlayerSync::RegisterRpcs(net::RpcTable& rpcs) {
    // Only the body's owner speaks for it; the adapter drops and counts anyone else's calls.
    constexpr net::RpcRule owner = net::RpcRule::OwnerOnly;
    // These names must match the strings used in the senders' Rpc calls, and the handler
    // parameters must match the values sent.
    rpcs.Add("FireSync", &kx_PlayerSync::FireSync, owner);
    rpcs.Add("FireGrenadeRpc", &kx_PlayerSync::FireGrenadeRpc, owner);
    rpcs.Add("SyncOffAmmoGrenade", &kx_PlayerSync::SyncOffAmmoGrenade, owner);
    rpcs.Add("RPCSetWBlocked", &kx_PlayerSync::RPCSetWBlocked, owner);
    rpcs.Add("SyncCustomizer", &kx_PlayerSync::SyncCustomizer, owner);
    rpcs.Add("Parachuting", &kx_PlayerSync::Parachuting, owner);
}

void kx_PlayerSync::IsFire(GunType type, Vector3 point) {
    if (net::NetworkView* view = View())
        view->Rpc("FireSync", net::RpcTarget::Others, static_cast<int32_t>(type), point);
}

void kx_PlayerSync::IsFireGrenade(float spread, Vector3 position, eng::Quaternion rotation, Vector3 angular) {
    if (net::NetworkView* view = View())
        view->Rpc("FireGrenadeRpc", net::RpcTarget::Others, spread, position, rotation, angular);
}

void kx_PlayerSync::SetActiveGrenade(bool shown) {
    if (net::NetworkView* view = View()) view->Rpc("SyncOffAmmoGrenade", net::RpcTarget::Others, shown);
}

// The flag is set here as well because RpcTarget::Others leaves out the sender, and
// OnPlayerEnteredRoom later reads it for newcomers.
void kx_PlayerSync::SetWeaponBlocked(bool blocked) {
    isWeaponBlocked = blocked;
    if (net::NetworkView* view = View()) view->Rpc("RPCSetWBlocked", net::RpcTarget::Others, blocked);
}

void kx_PlayerSync::SendCustomizer(int weaponId, const std::string& line) {
    if (net::NetworkView* view = View())
        view->Rpc("SyncCustomizer", net::RpcTarget::Others, static_cast<int32_t>(weaponId), line);
}

// Sent to All, so the owner's own parachute is switched by the same handler as the copies'.
// Without a view the object is switched directly.
void kx_PlayerSync::ActiveParachute(bool shown) {
    if (net::NetworkView* view = View())
        view->Rpc("Parachuting", net::RpcTarget::All, shown);
    else if (eng::GameObject* chute = ParachuteObj.Get())
        chute->SetActive(shown);
}

// A newcomer missed earlier block calls, so the owner repeats the current state. Peers that
// already had it apply the same value again and end in the same state.
void kx_PlayerSync::OnPlayerEnteredRoom(const net::Player&) {
    net::NetworkView* view = View();
    if (view && view->IsMine()) view->Rpc("RPCSetWBlocked", net::RpcTarget::Others, isWeaponBlocked);
}

void kx_PlayerSync::FireSync(int type, Vector3 point, const net::NetworkMessageInfo& info) {
    if (!Finite(point)) return;
    kx_NetworkGun* gun = CurrenGun.Get();
    // With the weapon hidden or blocked the shot is ignored, so no fire effect comes from a gun
    // that is not shown.
    if (!gun || !gun->gameObject().activeInHierarchy()) return;
    kx_PlayerAnimations* anim = m_PlayerAnimation.Get();
    switch (static_cast<GunType>(type)) {
        case GunType::Shotgun:
        case GunType::Sniper:
        case GunType::Burst:
            gun->Fire(point);
            break;
        case GunType::Machinegun:
        case GunType::Pistol:
            gun->Fire(point);
            if (anim) anim->PlayFireAnimation(static_cast<GunType>(type));
            break;
        case GunType::Knife:
            gun->KnifeFire();
            if (anim) anim->PlayFireAnimation(GunType::Knife);
            break;
        // Grenade ends up here too, because throws arrive through FireGrenadeRpc with their own
        // spread, position, rotation and spin.
        default:
            eng::Debug::LogWarning("Not defined weapon type to sync bullets.");
            break;
    }
}

void kx_PlayerSync::FireGrenadeRpc(float spread, Vector3 position, eng::Quaternion rotation, Vector3 angular,
                                   const net::NetworkMessageInfo& info) {
    // Checked before use, so a non-finite value or a zero rotation never reaches GrenadeFire, and
    // normalized() has a usable length.
    if (!std::isfinite(spread) || !Finite(position) || !ValidRotation(rotation) || !Finite(angular)) return;
    if (kx_NetworkGun* gun = CurrenGun.Get())
        gun->GrenadeFire(spread, position, rotation.normalized(), angular);
}

// Shows or hides the grenade model in the current gun's hand, and acts on that gun only if it is
// active and of type Grenade.
void kx_PlayerSync::SyncOffAmmoGrenade(bool shown, const net::NetworkMessageInfo& info) {
    kx_NetworkGun* gun = CurrenGun.Get();
    if (!gun || !gun->gameObject().activeInHierarchy()) {
        eng::Debug::LogWarning("Grenade is not active on TPS Player");
        return;
    }
    const kx_GunInfo* info_ = gun->Info();
    if (info_ && info_->Type == GunType::Grenade) {
        if (eng::GameObject* model = gun->DesactiveOnOffAmmo.Get()) model->SetActive(shown);
    } else {
        eng::Debug::LogError(std::string("Gun type is not grenade, can't desactive it: ") +
                             GunTypeName(info_ ? static_cast<int>(info_->Type) : -1));
    }
}

void kx_PlayerSync::RPCSetWBlocked(bool blocked, const net::NetworkMessageInfo& info) {
    isWeaponBlocked = blocked;
    if (blocked) {
        for (const eng::Ref<kx_NetworkGun>& ref : NetworkGuns)
            if (kx_NetworkGun* gun = ref.Get()) gun->gameObject().SetActive(false);
        // Forgets the shown id, so that after unblocking the next OnUpdate runs ShowGun in full
        // and switches the streamed weapon back on.
        m_shownGun = -2;
    }
    if (kx_PlayerAnimations* anim = m_PlayerAnimation.Get()) {
        anim->isWeaponsBlocked = blocked;
        // -1 tells the animator that weapons are blocked; unblocking restores the last type
        // SetNetworkWeapon stored, even one that arrived during the block.
        anim->SetWeaponType(blocked ? -1 : cacheWeaponType);
    }
}

// The line is not parsed here; its meaning is left to the subscribers of OnSyncCustomizer.
void kx_PlayerSync::SyncCustomizer(int weaponId, std::string line, const net::NetworkMessageInfo& info) {
    OnSyncCustomizer.Raise(weaponId, line);
}

void kx_PlayerSync::Parachuting(bool shown, const net::NetworkMessageInfo& info) {
    if (eng::GameObject* chute = ParachuteObj.Get()) chute->SetActive(shown);
}
