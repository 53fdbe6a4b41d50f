/*
 * Drives one bot. The peer for which isMine() holds decides, walks and shoots; the others ease the
 * body toward the streamed pose and learn the target by RPC. A repeating timer refills
 * PlayersInRoom, the slow update picks a target from it and measures the line of fire, and the
 * frame update turns target distance and AgentState into following, looking, cover and shots. The
 * frame therefore acts on playerInFront and ObstacleBetweenTarget as the last slow update left
 * them. Destinations pass through MoveTo, except in Patrol, and both updates return early once
 * death is set.
 */
#include "game/ai/kx_AIShooterAgent.h"

#include <cmath>

#include "game/ai/kx_AIAnimation.h"
#include "game/ai/kx_AICovertPointManager.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/ai/kx_AIShooterWeapon.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/Physics.h"

using eng::Quaternion;
using eng::Vector3;
using Reason = kx_AIShooterWeapon::FireReason;

namespace {
// A destination closer than this to the one being walked to is not planned again: following a
// moving target replans only once it has moved this far.
constexpr float kReplanDistance = 1.0f;
// A destination holds at least this long while it is being walked to. The decision steps may ask
// for the target and for a cover on alternate frames (follow, then cover again as the target
// comes into sight); replanning on each request would leave the bot rocking on the spot.
constexpr float kMinHoldTime = 0.5f;

// A dead body is known by the "(die)" mark in its root object's name, so the test works for
// players and bots alike and for a child transform such as an aim point. Renaming a root drops the
// mark unless the new name keeps it.
bool RootIsDead(const eng::Transform& t) {
    return t.gameObject().transform().root().gameObject().name().find("(die)") != std::string::npos;
}
}  // namespace

// Master here means owning this bot, which is not the same question as being the room's master
// client; DestroyNetwork asks the network for that.
bool kx_AIShooterAgent::isMaster() const {
    return isMine();
}

net::NetworkView* kx_AIShooterAgent::View() const {
    return GetNetworkView(gameObject());
}

// Without a game manager the round counts as still running.
bool kx_AIShooterAgent::RoundFinished() const {
    return m_gameManager && m_gameManager->GameFinish;
}

void kx_AIShooterAgent::Awake() {
    Agent = GetComponent<nav::NavMeshAgent>();
    m_animator = GetComponentInChildren<eng::Animator>(true);
    m_health = GetComponent<kx_AIShooterHealth>();
    m_weapon = GetComponent<kx_AIShooterWeapon>();
    m_coverManager = kx_AICovertPointManager::Instance();
    m_manager = kx_AIMananger::Instance();
    m_gameManager = kx_GameManager::Instance();
    m_GameMode = GetGameMode();
    // The agent's authored speed is saved before SetSpeed first overwrites it; later steps return
    // to this value as the normal pace.
    if (Agent) defaultSpeed = Agent->speed;
    m_requestedSpeed = defaultSpeed;
    // Seeding these with the current pose keeps m_walked from counting the spawn position as
    // distance, and keeps the other peers from easing the bot toward the origin before the first
    // packet arrives.
    m_lastPos = transform().position();
    correctPlayerPos = transform().localPosition();
    correctPlayerRot = transform().localRotation();
    // Every peer learns the bot's name and team with its creation.
    if (net::NetworkView* view = View()) {
        const net::Array& data = view->InstantiationData();
        // The creation data holds the name, then the team number. If it is too short or has other
        // types, the authored name and team stay.
        if (data.size() >= 2 && data[0].AsString() && data[1].AsInt())
            SetIdentity(*data[0].AsString(), static_cast<Team>(*data[1].AsInt()));
    }
}

void kx_AIShooterAgent::Start() {
    // Peers other than the master never plan: the stream places the bot.
    if (Agent && !isMaster()) Agent->SetEnabled(false);
    // Reporting waits for Start because Awake has by then set the name and team.
    if (m_manager) m_manager->OnBotCreated(*this);
    // The tag shows to the bot's team-mates, so it is decided again whenever the local player spawns.
    kx_EventHandler::OnLocalPlayerSpawn().Subscribe(this, [this] { ShowNameTag(); });
}

void kx_AIShooterAgent::OnDestroy() {
    if (kx_AIMananger* manager = m_manager.Get()) manager->OnBotGone(*this);
}

void kx_AIShooterAgent::SetIdentity(const std::string& name, Team team) {
    AIName = name;
    AITeam = team;
    gameObject().SetName(name);
    if (AimTarget) AimTarget->gameObject().SetName(name);
    ShowNameTag();
}

// The tag is shown only in team modes and only if the local player's team has the same text as the
// bot's; a player without a team sees none. The death test matters because a local player spawning
// after the bot died would otherwise bring the tag back.
void kx_AIShooterAgent::ShowNameTag() {
    if (!NameTag) return;
    NameTag->text = AIName;
    bool show = false;
    if (!isOneTeamMode()) {
        std::optional<std::string> mine = myTeam();
        show = mine && *mine == ToString(AITeam);
    }
    NameTag->gameObject().SetActive(show && !death);
}

// Until this has run PlayersInRoom is empty and the bot finds nobody. The flag lets OnSlowUpdate
// make up for it on a peer where it has not run yet.
void kx_AIShooterAgent::Init() {
    m_initialised = true;
    InvokeRepeating("UpdateList", 0, UpdatePlayerEach, [this] { UpdateList(); });
    ShowNameTag();
}

void kx_AIShooterAgent::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("SyncTargetAI", &kx_AIShooterAgent::SyncTargetAI, net::RpcRule::MasterOnly);
    rpcs.Add("ResetTarget", &kx_AIShooterAgent::ResetTarget, net::RpcRule::MasterOnly);
    rpcs.Add("DestroyRpc", &kx_AIShooterAgent::DestroyRpc, net::RpcRule::MasterOnly);
}

// Health is not part of the stream, so a newcomer has to be told it. Only the owner answers, which
// keeps it to one message per bot.
void kx_AIShooterAgent::OnPlayerEnteredRoom(const net::Player& player) {
    if (isMaster() && m_health) m_health->SendHealthTo(player.actor);
}

void kx_AIShooterAgent::OnSerializeView(net::StreamWriter& stream) {
    // The reader must take these values in the same order and with the same types. The pose is
    // local because receivers apply it as local, and vel goes along because their own agent is
    // switched off and has no velocity to read.
    stream.Write(transform().localPosition()).Write(transform().localRotation()).Write(vel);
}

void kx_AIShooterAgent::OnSerializeView(net::StreamReader& stream, const net::NetworkMessageInfo& info) {
    auto p = stream.ReadVector3();
    auto r = stream.ReadQuaternion();
    auto v = stream.ReadVector3();
    // A packet counts as a whole: if one value is missing, the previous pose and velocity stay.
    if (!p || !r || !v || stream.Failed()) return;
    correctPlayerPos = *p, correctPlayerRot = *r, vel = *v;
}

// ------------------------------------------------------------------------------------------------
// Target bookkeeping

Vector3 kx_AIShooterAgent::TargetPosition() const {
    if (Target) return Target->position();
    // Without a target, team play falls back to the nearest listed enemy, or to a point 3 ahead of
    // the bot when no listed body is left, so that patrols still have a centre.
    if (m_GameMode != GameMode::FFA && m_GameMode != GameMode::GR && m_GameMode != GameMode::BR &&
        !PlayersInRoom.empty()) {
        if (eng::Transform* t = NearestEnemy(1000)) return t->position();
        return transform().position() + transform().forward() * 3;
    }
    // The zero vector stands for "no place". Patrol adds the bot's own position in FFA, which
    // turns a random point around zero into one around the bot.
    return Vector3::zero;
}

float kx_AIShooterAgent::TargetDistance() const {
    return Vector3::Distance(transform().position(), TargetPosition());
}

// Compares squared distances, which spares the square roots. The limit itself is excluded, entries
// whose body is gone are skipped, and the result is null if nothing is near enough. Who counts as
// an enemy was already settled by UpdateList.
eng::Transform* kx_AIShooterAgent::NearestEnemy(float below) const {
    Vector3 from = transform().position();
    eng::Transform* best = nullptr;
    float bestSq = below * below;
    for (const auto& ref : PlayersInRoom) {
        eng::Transform* t = ref.Get();
        if (!t) continue;
        float d = (t->position() - from).sqrMagnitude();
        if (d < bestSq) bestSq = d, best = t;
    }
    return best;
}

// Rebuilds the list from scratch, humans first and then bots. Between two runs a listed body can
// vanish, so readers must test each entry before using it.
void kx_AIShooterAgent::UpdateList() {
    if (!m_gameManager) m_gameManager = kx_GameManager::Instance();
    PlayersInRoom.clear();
    if (m_manager) m_manager->AppendHumanEnemies(*this, PlayersInRoom);
    if (m_manager) m_manager->GetOtherBots(*this, AITeam, PlayersInRoom);
    if (AimTarget) AimTarget->gameObject().SetName(AIName);
}

void kx_AIShooterAgent::GetTarget(eng::Transform* t) {
    if (!t) return;
    Target = t;
    // A transform cannot be sent, so the view id of the whole body goes out and each receiver
    // finds the aim point again in SyncTargetAI. A body without a view still becomes the target
    // here, but the others are not told.
    if (net::NetworkView* body = GetNetworkView(t->root().gameObject())) {
        if (net::NetworkView* view = View())
            view->Rpc("SyncTargetAI", net::RpcTarget::Others, body->ViewId());
    } else {
        core::LogMessage(core::Format("Bot target {0} has no network view.", t->gameObject().name()));
    }
}

void kx_AIShooterAgent::SyncTargetAI(int viewID, const net::NetworkMessageInfo& info) {
    net::NetworkView* view = net::Network::FindView(viewID);
    // An id not known on this peer leaves the earlier target in place.
    if (!view) return;
    Target = kx_AIMananger::AimPointOf(view->Root());
}

void kx_AIShooterAgent::ResetTarget(const net::NetworkMessageInfo& info) {
    Target.Reset();
}

void kx_AIShooterAgent::KillTheTarget(eng::Transform*) {
    Target.Reset();
    if (net::NetworkView* view = View()) view->Rpc("ResetTarget", net::RpcTarget::All);
}

void kx_AIShooterAgent::CheckTargets() {
    if (Target && RootIsDead(*Target)) {
        Target.Reset();
        // Others is enough, since the target was cleared here on the line above.
        if (net::NetworkView* view = View()) view->Rpc("ResetTarget", net::RpcTarget::Others);
    }
}

// ------------------------------------------------------------------------------------------------
// The frame

void kx_AIShooterAgent::OnUpdate() {
    // The timers and turning steps below use these cached values, so all decisions of one frame
    // agree on the time.
    m_now = static_cast<float>(eng::Time::time());
    m_dt = static_cast<float>(eng::Time::deltaTime());
    if (death) return;
    Vector3 pos = transform().position();
    m_walked += Vector3::Distance(pos, m_lastPos);
    m_lastPos = pos;
    if (!isMaster()) {
        // Each frame closes a share of the remaining gap: 14 percent at a frame time of 0.02 s.
        // The cap at 1 stops a frame longer than about 0.14 s from overshooting.
        float k = std::min(1.0f, m_dt * 7);
        transform().SetLocalPosition(Vector3::Lerp(transform().localPosition(), correctPlayerPos, k));
        transform().SetLocalRotation(Quaternion::Lerp(transform().localRotation(), correctPlayerRot, k));
        return;
    }
    if (Agent) {
        if (!Agent->enabled()) Agent->SetEnabled(true);  // taken over from a departed master
        vel = Agent->velocity();
    }
    if (RoundFinished()) {
        if (Agent) Agent->Stop();
        return;
    }
    // Without a target the bot is moved by Patrol from the slow update, so there is nothing to
    // steer here.
    if (!Target) return;
    if (!Target->gameObject().activeInHierarchy()) {
        Target.Reset();
        return;
    }
    if (AgentState == AIAgentState::Covering)
        CoveringStep();
    else
        TargetControl();
}

void kx_AIShooterAgent::OnSlowUpdate() {
    if (death || RoundFinished() || !isMaster()) return;
    if (!m_initialised) Init();  // a bot taken over from a departed master
    if (!Target) {
        SearchEnemies();
        Patrol(m_GameMode == GameMode::TDM);
    } else {
        // The order matters: the line of fire has to be measured to the target that was just
        // chosen, not to the one before it.
        RetargetByDistance();
        LineOfFire();
    }
}

// Splits the distance into bands: up to FollowRange the bot chases, up to LookRange it watches or
// hides, up to LosseRange it does the same but may change its cover, and beyond that it patrols
// and may give the target up.
void kx_AIShooterAgent::TargetControl() {
    float d = TargetDistance();
    if (d <= FollowRange) {
        Follow();
    } else if (d > FollowRange && d < LookRange) {
        TargetInSight(false);
    } else if (d >= LookRange && d < LosseRange) {
        TargetInSight(true);
    } else if (d >= LosseRange) {
        // A bot that was chasing or searching, or has personal set, keeps its target out here and
        // patrols around it. Any other bot drops it on every peer, and does so before Patrol,
        // which would otherwise centre its walk on the lost target.
        if (AgentState == AIAgentState::Following || AgentState == AIAgentState::Searching || personal) {
            Patrol(true);
        } else {
            if (net::NetworkView* view = View()) view->Rpc("ResetTarget", net::RpcTarget::All);
            Target.Reset();
            Patrol(false);
            AgentState = AIAgentState::Patroling;
        }
        SetSpeed(defaultSpeed);
        if (m_weapon && !m_weapon->isFiring() && m_animator) m_animator->SetInteger("UpperState", 4);
    } else {
        // Reached only when the distance or a range is not a number, because the four tests above
        // cover every ordinary value.
        core::LogMessage(core::Format("Unknown state: {0}", d));
    }
}

void kx_AIShooterAgent::TargetInSight(bool overrideCover) {
    float health = m_health ? static_cast<float>(m_health->Health) : 100;
    // Health of exactly 50 already sends the bot to cover; at 51 it still stands and watches,
    // unless it is Following. A bot without a health component counts as having 100.
    if (AgentState != AIAgentState::Following && health > 50) {
        if (AgentState == AIAgentState::Covering) {
            if (m_now - CoverTime >= 5 && TargetDistance() >= 7) CoverOrFollow(true);
        } else {
            Look();
        }
        return;
    }
    CoverOrFollow(overrideCover);
}

void kx_AIShooterAgent::CoverOrFollow(bool overrideCover) {
    bool taken = TakeCover(overrideCover, false);
    // AllOrNothing is set when SwitchCover has used up its tries; from then on the bot presses on
    // even if a cover was found.
    if (!taken || m_now - CoverTime >= 17 || AllOrNothing) {
        Follow();
        // Set after Follow because Follow may itself have left the state at Covering or Looking.
        AgentState = AIAgentState::Following;
        return;
    }
    if (Target) Fire(static_cast<int>(Reason::OnMove));
    Sideways();
}

// Alternates between crouching and sidestepping. The bot crouches until 5 s of calls have added
// up, then walks to a point picked once, to its left or right, for 4 s until EndStrafe resets both
// values.
void kx_AIShooterAgent::Sideways() {
    if (!strafing) {
        strafingTime += m_dt;
        Crouch(true);
        if (strafingTime >= 5) {
            strafing = true;
            int offset = world().Random().Range(-3, 3);
            strafingPosition = transform().position() + transform().right() * static_cast<float>(offset);
            Invoke("EndStrafe", 4, [this] { strafing = false, strafingTime = 0; });
        }
        return;
    }
    Crouch(false);
    MoveTo(strafingPosition);
}

void kx_AIShooterAgent::Follow() {
    if (Agent) Agent->stoppingDistance = 3;
    lookToDirection = false;
    Crouch(false);
    SetSpeed(defaultSpeed);
    MoveTo(TargetPosition());
    // More than 3 of the path is left, so the bot keeps chasing and fires on the way. Nearer than
    // that, it looks for a cover around the target instead of around itself.
    if (Agent && Agent->remainingDistance() > 3) {
        AgentState = AIAgentState::Following;
        Fire(static_cast<int>(Reason::Normal));
        return;
    }
    if (TakeCover(false, true)) {
        AgentState = AIAgentState::Covering;
    } else {
        Look();
    }
    Fire(static_cast<int>(Reason::Forced));
}

void kx_AIShooterAgent::Look() {
    if (AgentState != AIAgentState::Covering) {
        AgentState = AIAgentState::Looking;
        lookTime += m_dt;
        // After 5 s of looking, summed over frames and not reset by interruptions, the state
        // becomes Following. In the next frame TargetInSight then leads to cover or pursuit
        // instead of more watching.
        if (lookTime >= 5) {
            AgentState = AIAgentState::Following;
            lookTime = 0;
        }
    }
    TurnTowards(TargetPosition());
    Fire(static_cast<int>(Reason::Normal));
    Crouch(playerInFront);
    SetSpeed(playerInFront ? defaultSpeed : 5.5f);
    lookToDirection = false;
}

// Returns true only if a cover was chosen. Without overridePoint the closest cover to the
// reference is taken. With it, a bot still walking keeps the cover it is heading for, and a new
// search is made only once that walk is over; this stops repeated calls from changing the goal
// midway.
bool kx_AIShooterAgent::TakeCover(bool overridePoint, bool toTarget) {
    eng::Transform& reference = toTarget && Target ? *Target : transform();
    kx_AICovertPointManager* manager = m_coverManager.Get();
    if (!manager) m_coverManager = manager = kx_AICovertPointManager::Instance();
    kx_AICoverPoint* cover = nullptr;
    if (manager) {
        if (!overridePoint) {
            cover = manager->GetCloseCover(reference);
        } else if (Agent && Agent->hasPath() && !Agent->arrived()) {
            cover = CoverPoint.Get();
        } else {
            cover = manager->GetCloseCover(reference, CoverPoint.Get());
        }
    }
    if (cover) {
        CoverPoint = cover;
        if (Agent) Agent->stoppingDistance = 0.1f;
        SetSpeed(playerInFront ? defaultSpeed : 6);
        MoveTo(cover->transform().position());
        AgentState = AIAgentState::Covering;
        // Each success restarts the holding time, which CoveringStep compares with its 7 and 10 s
        // limits.
        CoverTime = m_now;
        Fire(static_cast<int>(Reason::OnMove));
        return true;
    }
    if (Target) {
        MoveTo(Target->position());
        SetSpeed(playerInFront ? defaultSpeed : 7);
        // With no cover the bot heads for the target itself. This flag makes TargetControl keep
        // the target even beyond LosseRange.
        personal = true;
        AgentState = AIAgentState::Searching;
        return false;
    }
    // Nowhere to hide: without any cover the destination stays as it is.
    if (kx_AICoverPoint* any = manager ? manager->GetCloseCoverForced(transform()) : nullptr)
        MoveTo(any->transform().position());
    SetSpeed(defaultSpeed);
    return false;
}

// The first matching case wins, so their order is part of the behaviour. For example, with the
// target 8 away, within LosseRange and off to the side, ForceCoverFire unset and 11 s in cover,
// the bot calls SwitchCover; a cover found there resets the time, so it holds for another 10 s.
void kx_AIShooterAgent::CoveringStep() {
    float d = TargetDistance();
    float held = m_now - CoverTime;
    if (d <= LookRange && playerInFront) {
        if (strafing) {
            MoveTo(strafingPosition);
        } else {
            // Leaves cover to face a target close ahead; from the next frame TargetControl takes
            // over.
            AgentState = AIAgentState::Following;
            MoveTo(TargetPosition());
        }
        Fire(static_cast<int>(Reason::Normal));
    } else if (d > LosseRange && held >= 7) {
        AgentState = AIAgentState::Searching;
        Crouch(false);
        Fire(static_cast<int>(Reason::OnMove));
    } else if (ForceCoverFire && !ObstacleBetweenTarget) {
        Fire(static_cast<int>(Reason::Forced));
        if (held >= 10) SwitchCover();
    } else if (d >= 7 && held >= 10) {
        SwitchCover();
        Fire(static_cast<int>(Reason::OnMove));
    } else if (playerInFront) {
        Fire(static_cast<int>(Reason::Normal));
    } else {
        Fire(static_cast<int>(Reason::Forced));
        TurnTowards(TargetPosition());
        Crouch(false);
    }
    // Comes after the cases because some of them make the bot stand up. A low cover must have the
    // last word once the bot has reached it.
    if (PathComplete() && CoverPoint && CoverPoint->Crouch) Crouch(true);
    if (lookToDirection)
        TurnToHit();
    else
        TurnTowards(TargetPosition());
}

void kx_AIShooterAgent::SwitchCover() {
    if (Agent && Agent->hasPath() && !Agent->arrived()) return;
    // Counts 0 to 3 allow four tries, whether or not each finds a cover. The fifth call gives up
    // hiding, chases the target and starts the count again.
    if (SwitchCoverTimes <= 3) {
        TakeCover(true, true);
        ++SwitchCoverTimes;
        return;
    }
    AgentState = AIAgentState::Following;
    MoveTo(TargetPosition());
    SwitchCoverTimes = 0;
    AllOrNothing = true;
}

// In cover, a bot with the target ahead stays and fires back, while one hit with the target off to
// the side turns and moves to another cover. At 50 health or less a bot that has settled in its
// cover moves as well. Outside cover it hides, unless it is already following a target within
// LookRange.
void kx_AIShooterAgent::OnGetHit(Vector3 pos) {
    LastHitDirection = pos;
    if (AgentState == AIAgentState::Covering) {
        if (playerInFront) {
            ForceCoverFire = true;
            lookToDirection = false;
        } else {
            lookToDirection = true;
            TakeCover(true, false);
        }
        if (m_health && m_health->Health <= 50 && PathComplete()) TakeCover(true, false);
    } else if (AgentState == AIAgentState::Following && Target && TargetDistance() <= LookRange) {
        lookToDirection = true;
    } else {
        TakeCover(false, false);
    }
}

void kx_AIShooterAgent::TurnToHit() {
    // The zero vector means that no hit has been recorded yet.
    if (LastHitDirection == Vector3::zero) return;
    Vector3 dir = TargetPosition() - LastHitDirection;
    if (dir == Vector3::zero) dir = transform().forward();
    // Height is dropped so the body turns without tilting, and the length test below keeps
    // LookRotation from getting a zero direction.
    dir.y = 0;
    if (dir.sqrMagnitude() > 1e-6f) {
        Quaternion want = Quaternion::LookRotation(dir);
        transform().SetRotation(Quaternion::Slerp(transform().rotation(), want, m_dt * RotationLerp));
    }
    Crouch(playerInFront);
    SetSpeed(playerInFront ? defaultSpeed : 8);
}

// With precision the bot roams within 8 of its target or the nearest enemy; without it, within
// PatrolRadius and with forced cover fire switched off. Weapon fire stops in both cases.
void kx_AIShooterAgent::Patrol(bool precision) {
    float radius;
    if (precision) {
        if (TargetDistance() < LookRange) {
            // Uses the same 1000 limit as TargetPosition, so it takes the enemy the distance was
            // measured to, or nobody if that distance was to a bare point.
            if (!Target) Target = NearestEnemy(1000);
            AgentState = AIAgentState::Looking;
        } else {
            AgentState = AIAgentState::Searching;
        }
        radius = 8;
    } else {
        AgentState = AIAgentState::Patroling;
        ForceCoverFire = false;
        radius = PatrolRadius;
    }
    lookToDirection = false;
    if (m_weapon) m_weapon->SetFiring(false);
    Vector3 targetPos = TargetPosition();
    // m_now is still 0 if a slow update comes before the first frame update, so the clock is read
    // directly then.
    float now = m_now > 0 ? m_now : static_cast<float>(eng::Time::time());
    if (Agent && Agent->hasPath() && Vector3::Distance(transform().position(), targetPos) > 5.2f &&
        now - lastPathTime <= 7)
        return;
    core::Random& random = world().Random();
    Vector3 point = targetPos + random.insideUnitSphere() * radius;
    // Range leaves out its upper end, as the index drawn in SearchEnemies requires, so only 18 and
    // 19 qualify: about one plan in ten goes to a cover.
    if (random.Range(0, 20) >= 18) {
        kx_AICovertPointManager* manager = m_coverManager.Get();
        // Without cover points the sphere point stands.
        if (kx_AICoverPoint* c = manager ? manager->GetCoverOnRadius(transform(), 20) : nullptr)
            point = c->transform().position();
    }
    if (m_GameMode == GameMode::FFA && !Target) point += transform().position();
    nav::NavMeshHit hit;
    // A point off the mesh keeps the previous destination.
    if (nav::NavMesh::SamplePosition(point, hit, radius, 1)) finalPosition = hit.position;
    // Moving the stamp 0 to 4 s ahead varies the next plan. Planned at 100 with a draw of 3, the
    // stamp is 103, and a bot still on its way and over 5.2 from the centre plans again only after
    // 110.
    lastPathTime = now + static_cast<float>(random.Range(0, 5));
    Crouch(false);
    SetSpeed(defaultSpeed);
    if (Agent) {
        Agent->stoppingDistance = 0;
        // This bypasses MoveTo and its limits, so the time is noted by hand; otherwise a MoveTo
        // right after could replace the patrol point at once.
        m_plannedAt = now;
        Agent->SetDestination(finalPosition);
    }
}

// The loop does not stop at a match, so the last suitable body in the list wins, not the nearest.
// RetargetByDistance can later change to a closer one.
void kx_AIShooterAgent::SearchEnemies() {
    Vector3 from = transform().position();
    for (const auto& ref : PlayersInRoom) {
        eng::Transform* t = ref.Get();
        if (!t || Vector3::Distance(t->position(), from) >= LookRange || RootIsDead(*t)) continue;
        if (m_GameMode == GameMode::FFA) {
            GetTarget(t);
            continue;
        }
        // In team modes the search takes bots of another team only, never humans.
        auto* bot = t->root().gameObject().GetComponent<kx_AIShooterAgent>();
        if (bot && bot != this && bot->AITeam != AITeam) GetTarget(t);
    }
    // Happens once per bot and overrides what the loop found. It ignores range and the bots-only
    // rule, so a distant human can be drawn. The flag is set before the draw, so an entry whose
    // body is gone uses up the chance.
    if (isMaster() && !randomOnStartTake && GetRandomTargetOnStart && !PlayersInRoom.empty()) {
        randomOnStartTake = true;
        int i = world().Random().Range(0, static_cast<int>(PlayersInRoom.size()));
        if (PlayersInRoom[static_cast<size_t>(i)]) Target = PlayersInRoom[static_cast<size_t>(i)];
    }
}

void kx_AIShooterAgent::RetargetByDistance() {
    if (!Target || m_now < nextEnemysCheck) return;
    Vector3 from = transform().position();
    float c = Vector3::Distance(from, Target->position());
    for (const auto& ref : PlayersInRoom) {
        eng::Transform* t = ref.Get();
        if (!t || t == Target.Get()) continue;
        Vector3 to = t->position() - from;
        float d = to.magnitude();
        // Changes only for a clear gain, which keeps the bot from flickering between two similar
        // targets. With the present target at 20, a body at 14 qualifies if it is within
        // LosseRange and less than 55 degrees off the bot's forward direction; one at 16 does not.
        // After a change the next check waits 3 s.
        if (c - d > 5 && d < c && d <= LosseRange && Vector3::Angle(transform().forward(), to) < 55) {
            Target = t;
            nextEnemysCheck = m_now + 3;
        }
    }
}

void kx_AIShooterAgent::LineOfFire() {
    if (!Target || !isMaster()) {
        ObstacleBetweenTarget = false;
        return;
    }
    Vector3 target = Target->position();
    Vector3 local = transform().InverseTransformPoint(target);
    // Only the sideways offset counts: a target 1.5 to the right is in front at any distance, one
    // at 2 is not.
    playerInFront = local.x > -2 && local.x < 2;
    Vector3 from = m_weapon ? m_weapon->FirePoint().position() : transform().position();
    phys::RaycastHit hit;
    // Cleared before the cast, so a line that hits nothing counts as free.
    ObstacleBetweenTarget = false;
    if (phys::Physics::Linecast(from, target, hit, ObstaclesLayer, phys::QueryTriggerInteraction::Ignore)) {
        // A body is never an obstacle, the target's least of all: only world geometry blocks.
        eng::Transform* root = hit.root();
        bool body = root && (root == &Target->root() || root->gameObject().CompareTag("Player") ||
                             root->gameObject().GetComponent<kx_PlayerDamageManager>() ||
                             root->gameObject().GetComponent<kx_AIShooterAgent>());
        ObstacleBetweenTarget = !body;
    }
}

// ------------------------------------------------------------------------------------------------
// Movement helpers

void kx_AIShooterAgent::Crouch(bool crouch) {
    // The animator is told only of changes, but the speed is set on each call. m_crouch must be
    // updated before SetSpeed, which reads it.
    if (crouch != m_crouch) {
        m_crouch = crouch;
        if (m_animator) m_animator->SetBool("Crouch", crouch);
    }
    SetSpeed(crouch ? 3.5f : defaultSpeed);
}

void kx_AIShooterAgent::SetSpeed(float speed) {
    m_requestedSpeed = speed;
    // A crouching agent moves at 2 whatever was asked; SetSpeed(6) while crouched gives 2, and
    // only m_requestedSpeed holds the 6.
    if (Agent) Agent->speed = m_crouch ? 2 : speed;
}

void kx_AIShooterAgent::TurnTowards(Vector3 point) {
    Vector3 dir = point - transform().position();
    dir.y = 0;
    // A point at or straight above the bot gives no direction to turn to, so the rotation stays.
    if (dir.sqrMagnitude() < 1e-6f) return;
    Quaternion want = Quaternion::LookRotation(dir);
    transform().SetRotation(Quaternion::Slerp(transform().rotation(), want, m_dt * RotationLerp));
}

// A standing bot accepts a new point at once. A walking one must pass both limits: heading for x =
// 10, a request for 10.8 is dropped, and one for 12 is taken only 0.5 s after the last plan.
// Dropped requests are not stored; the decision steps simply ask again in later frames.
void kx_AIShooterAgent::MoveTo(Vector3 point) {
    if (!Agent || !Agent->enabled()) return;
    if (Agent->hasPath() && !Agent->arrived()) {
        if ((Agent->destination() - point).sqrMagnitude() < kReplanDistance * kReplanDistance) return;
        if (m_now - m_plannedAt < kMinHoldTime) return;
    }
    m_plannedAt = m_now;
    Agent->SetDestination(point);
}

// Means arrived at the end of a full path. It is false without a path and for one that could only
// be planned part of the way.
bool kx_AIShooterAgent::PathComplete() const {
    return Agent && Agent->hasPath() && Agent->pathStatus() == nav::NavMeshPathStatus::PathComplete &&
           Agent->arrived();
}

void kx_AIShooterAgent::Fire(int reason) {
    // Keeps shooting to the owning peer, so the decision steps can call this without checking.
    if (m_weapon && isMaster()) m_weapon->Fire(static_cast<Reason>(reason));
}

// ------------------------------------------------------------------------------------------------
// Shots and death

void kx_AIShooterAgent::OnShotHitOther(eng::GameObject& object, const AIShotData& shot, Vector3 point) {
    if (m_manager) m_manager->OnBotShotHit(*this, object, shot, point);
}

void kx_AIShooterAgent::SetUpGrenade(eng::GameObject& grenade, const AIShotData& shot) {
    if (m_manager) m_manager->OnBotGrenade(*this, grenade, shot);
}

// The flag comes first because it ends both updates and keeps ShowNameTag from showing the tag
// again. The agent is stopped while still enabled and only then switched off.
void kx_AIShooterAgent::MarkDead() {
    death = true;
    Target.Reset();
    if (Agent) {
        Agent->Stop();
        Agent->SetEnabled(false);
    }
    if (NameTag) NameTag->gameObject().SetActive(false);
    SetEnabled(false);
}

void kx_AIShooterAgent::DestroyRpc(Vector3 position, const net::NetworkMessageInfo& info) {
    if (m_health) m_health->AnnouncedDead();
    // The sending time is passed on, not the time of arrival, so that DestroyNetwork can tell a
    // fresh death from a replayed one: sent at 100, it shows the ragdoll when handled at 101 but
    // removes the body at once at 103.
    StartTask(DestroyNetwork(position, info.serverTime));
}

eng::Task kx_AIShooterAgent::DestroyNetwork(Vector3 position, double sentAt) {
    if (net::Network::ServerTime() - sentAt > 2.2) {
        // A joiner replaying an old death never sees the ragdoll.
        world().Destroy(gameObject());
        co_return;
    }
    if (auto* anim = GetComponentInChildren<kx_AIAnimation>(true)) anim->Ragdolled(position);
    // The ragdoll stays for 5 s before peers other than the master remove the body.
    co_await eng::Seconds(5);
    // The master's manager removes the old body when the bot respawns.
    if (!net::Network::IsMasterClient()) world().Destroy(gameObject());
}

// The registered names are separate strings, so renaming a member in C++ does not change the name
// it is registered under.
void RegisterAIAgentTypes(eng::ComponentRegistry& reg) {
    reg.Enum<AIAgentState>("AIAgentState", {{"Idle", AIAgentState::Idle},
                                            {"Patroling", AIAgentState::Patroling},
                                            {"Following", AIAgentState::Following},
                                            {"Covering", AIAgentState::Covering},
                                            {"Looking", AIAgentState::Looking},
                                            {"Searching", AIAgentState::Searching}});
    reg.Component<kx_AIShooterAgent>("kx_AIShooterAgent")
        .Field("AgentState", &kx_AIShooterAgent::AgentState)
        .Field("AITeam", &kx_AIShooterAgent::AITeam)
        .Field("GetRandomTargetOnStart", &kx_AIShooterAgent::GetRandomTargetOnStart)
        .Field("FollowRange", &kx_AIShooterAgent::FollowRange)
        .Field("LookRange", &kx_AIShooterAgent::LookRange)
        .Field("PatrolRadius", &kx_AIShooterAgent::PatrolRadius)
        .Field("LosseRange", &kx_AIShooterAgent::LosseRange)
        .Field("RotationLerp", &kx_AIShooterAgent::RotationLerp)
        .Field("ObstaclesLayer", &kx_AIShooterAgent::ObstaclesLayer)
        .Field("UpdatePlayerEach", &kx_AIShooterAgent::UpdatePlayerEach)
        .Field("AimTarget", &kx_AIShooterAgent::AimTarget)
        .Field("NameTag", &kx_AIShooterAgent::NameTag)
        .Field("AIName", &kx_AIShooterAgent::AIName);
}

kx_AIShooterWeapon* kx_AIShooterAgent::Weapon() const {
    return m_weapon.Get();
}

kx_AIShooterHealth* kx_AIShooterAgent::Health() const {
    return m_health.Get();
}
