#pragma once
// The decision logic of a bot: its enemy list, target choice with line of fire, patrol, follow,
// cover and look, driven by the dispatcher every frame and every slow tick, moving on the
// navigation mesh. The master simulates the bot and streams its pose; the other peers interpolate.
#include <string>
#include <vector>

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class Animator;
class GameObject;
class Transform;
class Text;
}  // namespace eng
namespace nav {
class NavMeshAgent;
}

class kx_AIShooterWeapon;
class kx_AIShooterHealth;
class kx_AIMananger;
class kx_GameManager;
class kx_AICoverPoint;
class kx_AICovertPointManager;
struct AIShotData;

enum class AIAgentState : int32_t {
    Idle = 0,
    Patroling = 1,
    Following = 2,
    Covering = 3,
    Looking = 4,
    Searching = 5
};

class kx_AIShooterAgent : public kx_NetworkHelper,
                          public net::RpcReceiver,
                          public net::NetworkCallbacks,
                          public net::StreamObserver {
public:
    eng::Ref<eng::Transform> Target;
    AIAgentState AgentState = AIAgentState::Idle;
    Team AITeam = Team::None;
    bool GetRandomTargetOnStart = true;
    float FollowRange = 10;
    float LookRange = 25;
    float PatrolRadius = 20;
    float LosseRange = 50;
    float RotationLerp = 6;
    int ObstaclesLayer = 1;
    float UpdatePlayerEach = 5;
    std::vector<eng::Ref<eng::Transform>> PlayersInRoom;
    eng::Ref<eng::Transform> AimTarget;
    eng::Ref<eng::Text> NameTag;
    eng::Vector3 correctPlayerPos;
    eng::Quaternion correctPlayerRot = eng::Quaternion::identity;
    eng::Ref<nav::NavMeshAgent> Agent;
    bool death = false;
    bool personal = false;
    bool playerInFront = false;
    eng::Vector3 finalPosition;
    float lastPathTime = 0;
    float defaultSpeed = 0;
    eng::Ref<kx_AICoverPoint> CoverPoint;
    bool ForceCoverFire = false;
    bool ObstacleBetweenTarget = false;
    float CoverTime = 0;
    bool lookToDirection = false;
    eng::Vector3 LastHitDirection;
    int SwitchCoverTimes = 0;
    float lookTime = 0;
    bool strafing = false;
    float strafingTime = 0;
    eng::Vector3 strafingPosition;
    bool randomOnStartTake = false;
    bool AllOrNothing = false;
    float nextEnemysCheck = 0;
    std::string AIName;
    // The navigation velocity: the agent's own on the master, the streamed one elsewhere.
    eng::Vector3 vel;

    // The target's position; without one, in team modes, the nearest listed enemy (or 3 units ahead),
    // otherwise the origin.
    eng::Vector3 TargetPosition() const;
    float TargetDistance() const;
    kx_AIShooterWeapon* Weapon() const;
    kx_AIShooterHealth* Health() const;
    bool isCrouching() const { return m_crouch; }

    // Called by the bot manager after spawning (and on every peer once the bot's name is known).
    void Init();
    void OnGetHit(eng::Vector3 pos);
    void KillTheTarget(eng::Transform* t);
    void CheckTargets();
    void GetTarget(eng::Transform* t);
    // The bot died: stop everything (every peer).
    void MarkDead();
    // Takes a name and team (from the statistics or the creation data) and shows them.
    void SetIdentity(const std::string& name, Team team);

    // Seams for the shots of the weapon: a hit on something that is not a bot, a thrown grenade.
    void OnShotHitOther(eng::GameObject& object, const AIShotData& shot, eng::Vector3 point);
    void SetUpGrenade(eng::GameObject& grenade, const AIShotData& shot);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnSlowUpdate() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;
    void OnPlayerEnteredRoom(const net::Player& player) override;
    void OnSerializeView(net::StreamWriter& stream) override;
    void OnSerializeView(net::StreamReader& stream, const net::NetworkMessageInfo& info) override;

    void SyncTargetAI(int viewID, const net::NetworkMessageInfo& info);
    void ResetTarget(const net::NetworkMessageInfo& info);
    void DestroyRpc(eng::Vector3 position, const net::NetworkMessageInfo& info);

    // Distance walked on this peer since the bot woke (for reports and tests).
    float DistanceWalked() const { return m_walked; }

private:
    void UpdateList();
    void TargetControl();
    void TargetInSight(bool overrideCover);
    void CoverOrFollow(bool overrideCover);
    void Follow();
    void Look();
    bool TakeCover(bool overridePoint, bool toTarget);
    void CoveringStep();
    void SwitchCover();
    void TurnToHit();
    void Patrol(bool precision);
    void SearchEnemies();
    void RetargetByDistance();
    void LineOfFire();
    void Crouch(bool crouch);
    void SetSpeed(float speed);
    void TurnTowards(eng::Vector3 point);
    void MoveTo(eng::Vector3 point);
    void Fire(int reason);
    void Sideways();
    eng::Transform* NearestEnemy(float below) const;
    bool isMaster() const;
    bool RoundFinished() const;
    bool PathComplete() const;
    eng::Task DestroyNetwork(eng::Vector3 position, double sentAt);
    void ShowNameTag();
    net::NetworkView* View() const;

    eng::Ref<kx_AIShooterWeapon> m_weapon;
    eng::Ref<kx_AIShooterHealth> m_health;
    eng::Ref<eng::Animator> m_animator;
    eng::Ref<kx_AICovertPointManager> m_coverManager;
    eng::Ref<kx_AIMananger> m_manager;
    eng::Ref<kx_GameManager> m_gameManager;
    GameMode m_GameMode = GameMode::FFA;
    float m_now = 0;
    float m_dt = 0;
    bool m_crouch = false;
    bool m_initialised = false;
    eng::Vector3 m_lastPos;
    float m_walked = 0;
    float m_requestedSpeed = 0;
    float m_plannedAt = -1000;
};

void RegisterAIAgentTypes(eng::ComponentRegistry& registry);
