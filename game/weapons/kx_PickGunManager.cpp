/*
 * Implements the drop and pick-up round trip as four remote-call steps. TrownGun packs the
 * weapon's ammunition and the thrower's body view id into a call, and TrowGunRPC on each receiving
 * peer checks it and instantiates the object. The object's name is the key from then on:
 * SendPickUp passes it to the master, PickUp looks it up there, and PickUpTaken removes the object
 * of that name on each peer. The taker gets the weapon through kx_EventHandler::ePickUpGun, not as
 * a return value. Calls that fail validation are counted in m_refused and otherwise ignored.
 */
#include "game/weapons/kx_PickGunManager.h"

#include <cmath>

#include "game/core/kx_GameData.h"
#include "game/match/kx_EventHandler.h"
#include "game/weapons/WeaponLinks.h"
#include "game/weapons/kx_GunPickUp.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace {

const eng::SceneInstance<kx_PickGunManager> s_instance;

// Pick-up info on the wire: clips, bullets (and for a drop, the thrower's body view id).
bool ReadInfo(const std::vector<int32_t>& info, m_Info& out) {
    if (info.size() < 2 || info[0] < 0 || info[1] < 0) return false;
    out.Clips = info[0];
    out.Bullets = info[1];
    return true;
}

net::NetworkView* ManagerView(const eng::Component& c) {
    return c.GetComponent<net::NetworkView>();
}

}  // namespace

kx_PickGunManager* kx_PickGunManager::Instance() {
    return s_instance.Get();
}

// The strings are the ones passed to view->Rpc below, so a renamed handler string must change in
// both places, and the argument order at each call must follow the handler's parameters.
void kx_PickGunManager::RegisterRpcs(net::RpcTable& rpcs) {
    // Anyone may drop (the handler checks the thrower is the sender's own body) and ask for a
    // pick-up; only the master grants one.
    rpcs.Add("TrowGunRPC", &kx_PickGunManager::TrowGunRPC, net::RpcRule::Anyone);
    rpcs.Add("PickUp", &kx_PickGunManager::PickUp, net::RpcRule::Anyone);
    rpcs.Add("PickUpTaken", &kx_PickGunManager::PickUpTaken, net::RpcRule::MasterOnly);
}

// Nothing is instantiated here; the object appears when TrowGunRPC runs, so the thrower's copy
// goes through the same checks as any other.
void kx_PickGunManager::TrownGun(int id, eng::Vector3 point, m_Info info, bool AutoDestroy) {
    net::NetworkView* view = ManagerView(*this);
    if (!view) {
        eng::Debug::LogWarning("The pick-up manager has no network view; the weapon is not dropped");
        return;
    }
    // Goes out as the third entry of the info list. Receivers compare that view's owner with the
    // sender, and use the body for the throw direction and the collision exceptions.
    const int bodyView = weapons::LocalBodyViewId();
    // The suffix is picked once by the thrower and sent along, because a random number drawn on
    // each peer would give the copies different names and the later lookup by name would fail.
    const std::string suffix = net::Network::NickName() + std::to_string(world().Random().Range(0, 9999));
    view->Rpc("TrowGunRPC", net::RpcTarget::All, id, point, suffix,
              std::vector<int32_t>{info.Clips, info.Bullets, bodyView}, AutoDestroy);
}

void kx_PickGunManager::TrowGunRPC(int id, core::Vector3 point, std::string suffix, std::vector<int32_t> info,
                                   bool AutoDestroy, const net::NetworkMessageInfo& msg) {
    m_Info carried;
    // The size test must come before info[2] is read below, since ReadInfo guarantees just two
    // entries. A NaN or infinite coordinate is rejected before it can reach the transform and the
    // physics.
    if (!ReadInfo(info, carried) || info.size() < 3 ||
        !(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z))) {
        ++m_refused;
        return;
    }
    // The thrower is the sender's own body: a call naming anybody else's view is dropped.
    net::NetworkView* thrower = net::Network::FindView(info[2]);
    // A null view covers a body that cannot be found on this peer, in which case there is nothing
    // to throw from.
    if (!thrower || thrower->OwnerActor() != msg.sender) {
        ++m_refused;
        eng::Debug::LogWarningFormat(
            "TrowGunRPC from actor {0} names view {1}, which is not its body; dropped", msg.sender, info[2]);
        return;
    }
    const kx_GameData* data = kx_GameData::Instance();
    // The id comes off the wire and indexes AllWeapons directly. The negative case is tested
    // before the cast to size_t, which would turn it into a huge index.
    if (!data || id < 0 || id >= static_cast<int>(data->AllWeapons.size())) {
        ++m_refused;
        return;
    }
    const kx_GunInfo& gun = data->AllWeapons[static_cast<size_t>(id)];
    // A gap in this peer's own catalogue is not the sender's doing, so it is logged but not added
    // to m_refused.
    if (gun.PickUpTemplate.empty()) {
        eng::Debug::LogWarningFormat("The weapon {0} has no pick-up template in its catalogue entry",
                                     gun.Name);
        return;
    }
    eng::GameObject* dropped = eng::Instantiate(gun.PickUpTemplate, point, eng::Quaternion::identity);
    if (!dropped) return;
    eng::GameObject& body = thrower->Root();
    // Each collider of the weapon is paired with each collider of the thrower, because the weapon
    // may appear inside or right beside the body and would otherwise bump against it.
    for (phys::Collider* mine : dropped->GetComponentsInChildren<phys::Collider>(true))
        for (phys::Collider* theirs : body.GetComponentsInChildren<phys::Collider>(true))
            phys::Physics::IgnoreCollision(*mine, *theirs, true);
    // The push follows the thrower's facing as this peer sees it, and is applied to this peer's
    // own copy.
    if (auto* rb = dropped->GetComponent<phys::Rigidbody>())
        rb->AddForce(body.transform().forward() * ForceImpulse, phys::ForceMode::Impulse);
    // On the master, Info and GunID set here are what PickUp later reads to answer a request, so
    // they must be filled in on every drop.
    if (auto* pickup = dropped->GetComponent<kx_GunPickUp>()) {
        pickup->Info = carried;
        pickup->AutoDestroy = AutoDestroy;
        pickup->GunID = id;
    }
    // Completes the shared key: template name followed by the suffix. PickUp and PickUpTaken
    // search for exactly this string.
    dropped->SetName(gun.PickUpTemplate.name + suffix);
}

// Sends a request and returns at once. The caller owns nothing until PickUpTaken comes back naming
// its actor.
void kx_PickGunManager::SendPickUp(const std::string& name, int id, m_Info info) {
    net::NetworkView* view = ManagerView(*this);
    if (!view) return;
    view->Rpc("PickUp", net::RpcTarget::MasterClient, name, id,
              std::vector<int32_t>{info.Clips, info.Bullets});
}

void kx_PickGunManager::PickUp(std::string name, int id, std::vector<int32_t> info,
                               const net::NetworkMessageInfo& msg) {
    // A request that reaches a peer which is not the master is refused, so that two peers cannot
    // both grant the same object.
    if (!net::Network::IsMasterClient()) {
        ++m_refused;
        return;
    }
    eng::GameObject* object = world().Find(name);
    kx_GunPickUp* pickup = object ? object->GetComponent<kx_GunPickUp>() : nullptr;
    if (!pickup) {
        eng::Debug::LogWarning("This Gun does not exist in this scene");
        return;
    }
    // What the pick-up carries is what this peer holds for it, not what the taker claims.
    const m_Info carried = pickup->Info;
    // The grant carries the master's GunID and ammunition in place of the request's id and info,
    // and msg.sender names the taker, so a requester cannot ask on behalf of another actor.
    ManagerView(*this)->Rpc("PickUpTaken", net::RpcTarget::All, name, pickup->GunID,
                            std::vector<int32_t>{carried.Clips, carried.Bullets}, msg.sender);
}

void kx_PickGunManager::PickUpTaken(std::string name, int id, std::vector<int32_t> info, int32_t taker,
                                    const net::NetworkMessageInfo& msg) {
    m_Info carried;
    if (!ReadInfo(info, carried)) {
        ++m_refused;
        return;
    }
    // A missing object is only logged here, without returning, because the grant below must still
    // be honoured.
    eng::GameObject* object = world().Find(name);
    if (!object) {
        eng::Debug::LogWarning("This Gun does not exist in this scene");
    } else {
        world().Destroy(*object);
        object->SetActive(false);  // gone for the rest of this frame too
    }
    // Stands outside the lookup above: the taker receives the granted weapon even if its own copy
    // of the object was already gone.
    if (taker == net::Network::LocalActor()) {
        // The order differs from the wire here: bullets come before clips.
        kx_EventHandler::ePickUpGun(kx_GunPickUpInfo{id, carried.Bullets, carried.Clips, 0});
    }
}

// m_Info is registered ahead of kx_GunPickUp, whose Info field holds one.
void RegisterPickUpTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_PickGunManager>("kx_PickGunManager")
        .Field("ForceImpulse", &kx_PickGunManager::ForceImpulse);
    reg.Enum<DetectMode>("DetectMode", {{"Raycast", DetectMode::Raycast}, {"Trigger", DetectMode::Trigger}});
    reg.Struct<m_Info>("m_Info").Field("Clips", &m_Info::Clips).Field("Bullets", &m_Info::Bullets);
    reg.Component<kx_GunPickUp>("kx_GunPickUp")
        .Field("GunID", &kx_GunPickUp::GunID)
        .Field("m_DetectMode", &kx_GunPickUp::m_DetectMode)
        .Field("AutoDestroy", &kx_GunPickUp::AutoDestroy)
        .Field("DestroyIn", &kx_GunPickUp::DestroyIn)
        .Field("Info", &kx_GunPickUp::Info);
    reg.Component<kx_CameraRay>("kx_CameraRay")
        .Field("CheckFrameRate", &kx_CameraRay::CheckFrameRate)
        .Field("DistanceCheck", &kx_CameraRay::DistanceCheck)
        .Field("DetectLayers", &kx_CameraRay::DetectLayers);
}
