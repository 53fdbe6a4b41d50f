#pragma once
// The body's network synchroniser. Each tick the owner streams the body's position and rotation and
// then a record of seven values (head target position and rotation, movement state, grounded,
// weapon id, weapon state, velocity); the other peers move their copy smoothly, drive its animation
// and show the right third-person weapon. Remote calls of the weapon, the customisation and the
// parachute go through it. It also treats each remote body as team-mate or enemy for the local
// player: a team-mate neither blocks the local body nor takes damage unless the room allows it.
//
// Only the view's owner is believed: stream records and body calls from anyone else are dropped
// and counted, and a record with a value of the wrong type or a non-finite number is not applied.
#include <cstdint>
#include <string>
#include <vector>

#include "game/body/PlayerState.h"
#include "game/core/GameTypes.h"
#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/net/TransformInterpolator.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class Transform;
}
namespace phys {
class CharacterController;
class Collider;
}  // namespace phys
class kx_DrawName;
class kx_FirstPersonController;
class kx_NetworkGun;
class kx_PlayerAnimations;

class kx_PlayerSync : public kx_GameBehaviour,
                      public net::StreamObserver,
                      public net::RpcReceiver,
                      public net::NetworkCallbacks {
public:
    Team RemoteTeam = Team::None;
    PlayerFPState FPState = PlayerFPState::Idle;
    eng::Ref<eng::Transform> HeatTarget;
    float SmoothingDelay = 5;
    std::vector<eng::Ref<kx_NetworkGun>> NetworkGuns;
    bool SynchronizePosition = true;   // the position model
    bool SynchronizeRotation = true;   // the rotation model
    double InterpolationDelay = 0.05;  // seconds behind the owner
    // Seconds a copy keeps going along its last velocity when records stop coming (two lost in a row
    // at 10 per second leave a gap of 0.3 s).
    double MaxExtrapolation = 0.5;
    eng::Ref<eng::GameObject> ParachuteObj;
    eng::Ref<eng::Transform> NetGunsRoot;
    // First-person parts (camera, the weapons in hand) that only the owner's copy keeps active.
    std::vector<eng::Ref<eng::GameObject>> LocalOnly;

    bool m_ReceivedNetworkUpdate = false;
    eng::Ref<eng::Component> GManager;  // the body's weapon manager (a kx_BodyWeapons), if any
    eng::Ref<kx_PlayerAnimations> m_PlayerAnimation;
    eng::Ref<kx_FirstPersonController> Controller;
    eng::Ref<kx_NetworkGun> CurrenGun;
    eng::Ref<kx_DrawName> DrawName;
    bool FrienlyFire = false;
    bool SendInfo = false;
    bool isFriend = false;
    eng::Ref<phys::CharacterController> m_CController;
    bool isWeaponBlocked = false;
    eng::Vector3 HeadPos;
    eng::Quaternion HeadRot = eng::Quaternion::identity;
    int m_state = 0;
    bool m_grounded = true;
    std::string RemotePlayerName;
    int CurNetGun = -1;
    eng::Vector3 velocity;
    int cacheWeaponType = 1;

    // Stream records refused (not from the owner, wrong types, out of range, non-finite numbers).
    // Calls from anyone but the owner are refused by the network adapter (its rule counter).
    int DroppedRecords = 0;

    // Customisation lines ("SyncCustomizer") for the weapons layer: weapon id and line.
    eng::Event<int, const std::string&> OnSyncCustomizer;

    // --- sent by the owner's weapon, customisation and controller
    void IsFire(GunType type, eng::Vector3 point);
    void IsFireGrenade(float spread, eng::Vector3 position, eng::Quaternion rotation, eng::Vector3 angular);
    void SetActiveGrenade(bool shown);
    void SetWeaponBlocked(bool blocked);
    void SendCustomizer(int weaponId, const std::string& line);
    void ActiveParachute(bool shown);

    void SetNetworkWeapon(int weaponType);
    // Shows the third-person weapon of the weapon in hand (local) or of the streamed id.
    void CurrentTPVGun(bool local);
    bool IsRemote() const;

    // --- engine and network hooks
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnSerializeView(net::StreamWriter& stream) override;
    void OnSerializeView(net::StreamReader& stream, const net::NetworkMessageInfo& info) override;
    void RegisterRpcs(net::RpcTable& rpcs) override;
    void OnPlayerEnteredRoom(const net::Player& player) override;

    // The handlers of the body's remote calls.
    void FireSync(int type, eng::Vector3 point, const net::NetworkMessageInfo& info);
    void FireGrenadeRpc(float spread, eng::Vector3 position, eng::Quaternion rotation, eng::Vector3 angular,
                        const net::NetworkMessageInfo& info);
    void SyncOffAmmoGrenade(bool shown, const net::NetworkMessageInfo& info);
    void RPCSetWBlocked(bool blocked, const net::NetworkMessageInfo& info);
    void SyncCustomizer(int weaponId, std::string line, const net::NetworkMessageInfo& info);
    void Parachuting(bool shown, const net::NetworkMessageInfo& info);

    // The local capsule the team-mate pairs are set for (empty: none set).
    phys::CharacterController* IgnoredLocalCapsule() const;

private:
    void SlowLoop();
    void TeamTreatment();
    void SetTeamMatePairs(phys::CharacterController* local);
    void ClearTeamMatePairs();
    void ShowGun(int id, bool makeCurrent);
    std::vector<phys::Collider*> HitBoxes() const;
    net::NetworkView* View() const { return m_view.Get(); }

    eng::Ref<net::NetworkView> m_view;
    net::TransformInterpolator m_interpolator;
    eng::Ref<phys::CharacterController> m_pairedLocal;  // local capsule the ignore pairs are set for
    eng::Ref<eng::Component> PDM;                       // the body's damage manager
    eng::Ref<eng::GameObject> m_localBody;              // the local body m_localCapsule belongs to
    eng::Ref<phys::CharacterController> m_localCapsule;
    bool m_oneTeamMode = false;  // read with the teams, once a second
    int m_shownGun = -2;
    bool m_lastWasFriend = false;
};
