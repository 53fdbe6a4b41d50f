/*
 * Feeds one frame of play to the input device for the local body, and hands that frame either to
 * Fight or to Navigate. Feed first finds the body, adopts it when it is a new one and brings the
 * statistics up to date, so the methods below it can use m_body and the controller without
 * checking them again. Navigate is a state machine over m_phase that follows m_corners toward
 * m_destination, and TrackProgress sends it back to Plan when the body gets nowhere. Both branches
 * act through Turn, Move, Hold and Tap, which turn a wish into keys and mouse or into touches.
 */
#include "game/body/autopilot/PlayerAutopilot.h"

#include <algorithm>
#include <cmath>

#include "game/body/BodyLinks.h"
#include "game/body/kx_DrawName.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/body/kx_Ladder.h"
#include "game/body/kx_PlayerSync.h"
#include "game/body/touch/kx_Joystick.h"
#include "game/body/touch/kx_TouchButton.h"
#include "platform/core/Mathf.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using core::Mathf;
using eng::KeyCode;
using eng::Vector3;

namespace {
// Ground distance at which Navigate drops a corner and steers for the next one.
constexpr float kCornerReached = 0.6f;
// Navigate adds 1 m to this, so a path that ends within 2.2 m of the destination on the ground
// counts as reached.
constexpr float kDestinationReached = 1.2f;
constexpr double kReplanEvery = 6.0;      // seconds before a walk is planned afresh
constexpr double kJumpWhenStuck = 1.0;    // seconds without progress before a jump
constexpr double kReplanWhenStuck = 2.2;  // ... before another destination
constexpr float kProgress = 0.3f;         // metres that count as progress
// A 90 degree turn therefore takes at least ten frames.
constexpr float kMaxTurnPerFrame = 9;     // degrees
constexpr float kMouseUnitsPerPixel = 0.1f;
constexpr float kRaisedPlace = 2.0f;  // a destination this much higher wants the ladder
constexpr float kLadderNear = 25;     // ... when the ladder is this close to it
constexpr double kFightFor = 3.0;     // seconds it stands and shoots at an enemy in sight
constexpr double kMoveOnFor = 2.5;    // seconds it then walks on before it stops for a fight again

// Height is left out because the body's position is its centre, about a metre above the path
// corners it is compared with.
float Flat(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    d.y = 0;
    return d.magnitude();
}

// The arguments are x then z because yaw 0 faces +Z and grows toward +X: the direction (1, 0, 0)
// gives 90.
float YawOf(Vector3 dir) {
    return std::atan2(dir.x, dir.z) * Mathf::Rad2Deg;
}

// Euler angles come back as 0 to 360; 350 becomes -10, a look slightly upward, so errors can be
// taken by plain subtraction.
float SignedPitch(float eulerX) {
    return eulerX > 180 ? eulerX - 360 : eulerX;
}

// Compares roots, so a hit box anywhere in the body's hierarchy counts as that body. A null
// collider belongs to nobody.
bool OwnedBy(const phys::Collider* c, const eng::GameObject& root) {
    return c && &c->transform().root().gameObject() == &root;
}
}  // namespace

// The seed is read from m_options because the parameter has been moved from by then; this relies
// on m_options being declared before m_random.
PlayerAutopilot::PlayerAutopilot(eng::World& world, PlayerAutopilotOptions options)
    : m_world(world), m_options(std::move(options)), m_random(m_options.seed) {}

const PlayerAutopilotStats& PlayerAutopilot::Stats() const {
    return m_stats;
}

std::optional<Vector3> PlayerAutopilot::Destination() const {
    return m_destination;
}

// Null when the body is gone or has no controller. Feed stops in that case, which is why Navigate,
// Fight and Turn use the result directly.
kx_FirstPersonController* PlayerAutopilot::Controller() const {
    eng::GameObject* body = m_body.Get();
    return body ? body->GetComponent<kx_FirstPersonController>() : nullptr;
}

// The root is the centre of a 2 m capsule, so the ground is 1 m below it. Needs an adopted body.
Vector3 PlayerAutopilot::Feet() const {
    return m_body->transform().position() - Vector3{0, 1, 0};
}

// Starts afresh on a new body. The two counters return to zero because they mirror the
// controller's own totals, and the last position is set so the jump from the old body is not
// counted as walking. The destination is kept, so a new body plans a path to the place the old one
// was heading for.
void PlayerAutopilot::Adopt(eng::GameObject& body) {
    m_body = eng::Ref<eng::GameObject>(&body);
    m_bodyClimbs = 0;
    m_bodyAirborne = 0;
    m_lastPosition = body.transform().position();
    m_phase = Phase::Plan;
    m_corners.clear();
    m_progressFrom = m_lastPosition;
    m_progressTime = m_time;
    m_target.reset();
}

void PlayerAutopilot::Feed(uint64_t, double time, eng::InputDevice& device) {
    // The static calls below take no world argument; the scope makes this world the current one
    // until Feed returns.
    eng::WorldScope scope(m_world);
    m_time = time;
    // Ends the tap begun in an earlier frame before anything else runs, because TouchTap refuses a
    // new tap while the finger is down.
    if (m_tapFinger >= 0) {
        device.TouchEnd(m_tapFinger);
        m_tapFinger = -1;
    }
    eng::GameObject* body = BodyLinks::LocalBody();
    // Without a body everything held is let go, so no key or finger stays down until the next body
    // appears.
    if (!body) {
        Release(device);
        m_body.Reset();
        return;
    }
    // The old body's keys and fingers are released before the new one is adopted, so it doesn't
    // start with a stale press.
    if (body != m_body.Get()) {
        Release(device);
        Adopt(*body);
    }
    kx_FirstPersonController* c = Controller();
    if (!c) return;
    const Vector3 position = body->transform().position();
    // A step of 2 m or more in one frame is taken as a relocation rather than walking, and is left
    // out of the distance.
    if (Flat(position, m_lastPosition) < 2.0f) m_stats.distanceWalked += Flat(position, m_lastPosition);
    m_lastPosition = position;
    // The controller's counts are running totals, so just the difference is added: going from 2 to
    // 3 adds one climb. The statistics thus add up over several bodies.
    m_stats.ladderClimbs += c->LadderClimbs - m_bodyClimbs;
    m_bodyClimbs = c->LadderClimbs;
    m_stats.airborneTime += c->AirborneTime - m_bodyAirborne;
    m_bodyAirborne = c->AirborneTime;

    // Looking casts rays, so it is done every sixth frame, beginning with the first. In between,
    // Fight aims at the point found last, which can be five frames old.
    if (m_options.fight && --m_lookFrames <= 0) {
        m_lookFrames = 6;
        m_target = VisibleEnemy();
    }
    // A person stops to shoot for a few seconds, then moves on (and may stop again later).
    if (m_target && m_target->root && time >= m_moveOnUntil) {
        // A negative m_fightSince means no fight is running. A fight begun at 10 s shoots until 13
        // s, then the body walks until 15.5 s even with an enemy in sight, and may stop again
        // after that.
        if (m_fightSince < 0) m_fightSince = time;
        if (time - m_fightSince < kFightFor) {
            // Standing still to shoot must not count as being stuck, so the progress clock is
            // restarted every frame of the fight.
            TrackProgress(time, false);
            Fight(device, *m_target);
            return;
        }
        m_moveOnUntil = time + kMoveOnFor;
    }
    m_fightSince = -1;
    // A burst or crouch cut short by the end of a fight is dropped, so the next fight doesn't
    // resume it halfway.
    if (m_burstFrames > 0 || m_crouchFrames > 0) {
        m_burstFrames = 0;
        m_crouchFrames = 0;
    }
    // Called every frame without cost: Hold sends an event just when the state changes.
    Hold(device, KeyCode::Mouse0, false);
    Hold(device, KeyCode::C, false);
    Navigate(device, time);
}

// ------------------------------------------------------------------------------------- navigation

std::vector<Vector3> PlayerAutopilot::Places() const {
    // Collected once and kept, so places added or moved later are not noticed. If nothing was
    // found the search runs again on the next call.
    if (!m_places.empty()) return m_places;
    // The places a player learns a map by: spawns, cover, objectives and pick-ups.
    for (const char* group : {"SpawnPoints", "CoverPoints", "Places"}) {
        eng::GameObject* root = m_world.Find(group);
        if (!root) continue;
        // Walks the group depth first with its own stack, taking the leaves, so folders inside a
        // group are not places themselves.
        std::vector<eng::Transform*> stack{&root->transform()};
        while (!stack.empty()) {
            eng::Transform* t = stack.back();
            stack.pop_back();
            // The group's root is excluded, or an empty group would offer its own origin as a
            // place.
            if (t->childCount() == 0 && t != &root->transform()) m_places.push_back(t->position());
            for (eng::Transform* child : t->children()) stack.push_back(child);
        }
    }
    return m_places;
}

// Tries up to twelve candidates and returns false when none fits; Navigate then stands still and
// asks again on the next frame.
bool PlayerAutopilot::PickDestination() {
    for (int attempt = 0; attempt < 12; ++attempt) {
        Vector3 wanted;
        if (m_nextListed < m_options.destinations.size()) {
            wanted = m_options.destinations[m_nextListed];
        } else {
            const std::vector<Vector3> places = Places();
            if (places.empty()) return false;
            wanted = places[static_cast<size_t>(m_random.Range(0, static_cast<int>(places.size())))];
            // Scatters the goal up to 3 m each way, so repeated visits to a place don't end on the
            // same spot.
            wanted += Vector3{m_random.Range(-3.0f, 3.0f), 0, m_random.Range(-3.0f, 3.0f)};
        }
        nav::NavMeshHit hit;
        // The wish is pulled onto the navigation mesh within 4 m. A listed place too far from it
        // is skipped for good, or it would hold up the rest of the list.
        if (!nav::NavMesh::SamplePosition(wanted, hit, 4, nav::kAllAreas)) {
            if (m_nextListed < m_options.destinations.size()) ++m_nextListed;
            continue;
        }
        // A random place under 4 m away is hardly a walk and is drawn again; a listed one is
        // accepted however near it is.
        if (Flat(hit.position, Feet()) < 4 && m_nextListed >= m_options.destinations.size()) continue;
        m_destination = hit.position;
        if (m_nextListed < m_options.destinations.size()) ++m_nextListed;
        return true;
    }
    return false;
}

// Clears the old corners first, so a failed plan leaves an empty list and not a stale route. The
// plan time is set either way and starts the six seconds until the next planning.
bool PlayerAutopilot::PlanPath(Vector3 to) {
    nav::NavMeshPath path;
    m_corners.clear();
    m_corner = 0;
    m_planTime = m_time;
    if (!nav::NavMesh::CalculatePath(Feet(), to, nav::kAllAreas, path) || path.corners.empty()) return false;
    m_corners = path.corners;
    return true;
}

// Runs one frame of the walk: Plan leads to Walk, or to LadderApproach, LadderEnter and
// LadderClimb, after which Walk covers the rest. A phase that ends usually returns and lets the
// next frame take over.
void PlayerAutopilot::Navigate(eng::InputDevice& device, double time) {
    kx_FirstPersonController* c = Controller();
    eng::Transform& body = m_body->transform();
    const Vector3 position = body.position();
    // The flag is set even when no ladder is found, so a map without one is not searched every
    // frame.
    if (!m_ladderLooked) {
        m_ladder = eng::Ref<kx_Ladder>(m_world.FindObjectOfType<kx_Ladder>());
        m_ladderLooked = true;
    }
    kx_Ladder* ladder = m_ladder.Get();

    if (m_phase == Phase::Plan) {
        if (!m_destination && !PickDestination()) {
            Move(device, false, false);
            return;
        }
        const Vector3 goal = *m_destination;
        phys::Collider* bottom = ladder ? ladder->BottomCollider.Get() : nullptr;
        // The ladder is chosen when the goal is more than 2 m above the feet and within 25 m of
        // the ladder's foot. A goal 3 m up and 10 m away qualifies; one 1.5 m up is walked to.
        // After a failed climb this stays off until m_ladderBlockedUntil.
        if (m_options.useLadder && time >= m_ladderBlockedUntil && bottom &&
            goal.y - Feet().y > kRaisedPlace && Flat(goal, bottom->transform().position()) < kLadderNear) {
            m_phase = Phase::LadderApproach;
            // Aims for a point 1.6 m in front of the bottom trigger, so that walking on along its
            // forward direction carries the body into it. The height is that of the feet.
            const Vector3 entry = bottom->transform().position() - bottom->transform().forward() * 1.6f;
            PlanPath(Vector3{entry.x, Feet().y, entry.z});
        } else {
            m_phase = Phase::Walk;
            if (!PlanPath(goal)) {
                m_destination.reset();
                m_phase = Phase::Plan;
                ++m_stats.replans;
            }
        }
        // A new plan gets a full stuck allowance; time lost on the previous route must not count
        // against it.
        m_progressFrom = position;
        m_progressTime = time;
        m_jumpedForStuck = false;
    }

    // On the ladder there are no corners to follow: the body faces along the bottom trigger's
    // forward and keeps pushing ahead until the controller reports the climb over.
    if (m_phase == Phase::LadderEnter || m_phase == Phase::LadderClimb) {
        phys::Collider* bottom = ladder ? ladder->BottomCollider.Get() : nullptr;
        if (!bottom) {
            m_phase = Phase::Plan;
            return;
        }
        if (m_phase == Phase::LadderEnter && c->isClimbing) m_phase = Phase::LadderClimb;
        // The controller clears isClimbing when it touches the top, while the glide onto the ledge
        // is still running. Waiting for MoveToStarted as well keeps the new path from being
        // planned in mid-glide.
        if (m_phase == Phase::LadderClimb && !c->isClimbing && !c->MoveToStarted) {
            // At the top: walk the rest of the way.
            m_phase = Phase::Walk;
            if (!m_destination || !PlanPath(*m_destination)) m_phase = Phase::Plan;
            return;
        }
        const float want = YawOf(bottom->transform().forward());
        // The pitch error is minus the present pitch, which levels the view: looking 10 degrees
        // down asks for -10.
        Turn(device, Mathf::DeltaAngle(body.eulerAngles().y, want),
             -SignedPitch(c->HeatRoot->localEulerAngles().x));
        Move(device, true, false);
        // The ladder carries the body to its points itself: no progress is owed meanwhile.
        TrackProgress(time, !c->MoveToStarted);
        return;
    }

    // Walking the corners (to the ladder's foot, or to the destination).
    while (m_corner < m_corners.size() && Flat(m_corners[m_corner], position) < kCornerReached) ++m_corner;
    const bool arrived = m_corner >= m_corners.size();
    if (arrived) {
        if (m_phase == Phase::LadderApproach) {
            m_phase = Phase::LadderEnter;
            return;
        }
        // A path can end short of the goal. Ending within 2.2 m counts as a visit, anything
        // farther as a replan; either way a new destination follows.
        if (m_destination && Flat(*m_destination, position) < kDestinationReached + 1.0f) {
            ++m_stats.destinationsReached;
        } else {
            ++m_stats.replans;
        }
        m_destination.reset();
        m_phase = Phase::Plan;
        Move(device, false, false);
        return;
    }
    if (time - m_planTime > kReplanEvery) {
        // While approaching the ladder m_destination is the raised place, so the last corner, the
        // ladder's entry, is used instead to stay on the ladder route.
        const Vector3 to = m_phase == Phase::LadderApproach ? m_corners.back() : *m_destination;
        PlanPath(to);
        if (m_corners.empty()) {
            m_phase = Phase::Plan;
            m_destination.reset();
            return;
        }
    }
    const Vector3 corner = m_corners[std::min(m_corner, m_corners.size() - 1)];
    const float yawError = Mathf::DeltaAngle(body.eulerAngles().y, YawOf(corner - position));
    Turn(device, yawError, -SignedPitch(c->HeatRoot->localEulerAngles().x));
    const float left = Flat(corner, position);
    // Walks once the corner is within 50 degrees and runs within 12 with more than 6 m left. At 70
    // degrees off it turns on the spot, which keeps it from circling a corner it can't turn
    // tightly enough to reach.
    Move(device, std::fabs(yawError) < 50, std::fabs(yawError) < 12 && left > 6);
    TrackProgress(time, true);
}

// Remembers where and when the body last got somewhere. Moving more than 0.3 m in any direction,
// height included, restarts the clock. With the last progress at 10 s it jumps just after 11 s and
// gives up the destination just after 12.2 s.
void PlayerAutopilot::TrackProgress(double time, bool meansToMove) {
    const Vector3 position = m_body->transform().position();
    if (!meansToMove || (position - m_progressFrom).magnitude() > kProgress) {
        m_progressFrom = position;
        m_progressTime = time;
        m_jumpedForStuck = false;
        return;
    }
    const double stuck = time - m_progressTime;
    m_stats.longestStuck = std::max(m_stats.longestStuck, stuck);
    if (stuck > kReplanWhenStuck) {
        // Give this way up: somewhere else, by the ground.
        ++m_stats.replans;
        // Any phase but Walk here is a ladder phase, so the ladder is barred for 20 seconds and
        // the next plan goes by the ground.
        if (m_phase != Phase::Walk) m_ladderBlockedUntil = time + 20;
        m_destination.reset();
        m_phase = Phase::Plan;
        m_progressFrom = position;
        m_progressTime = time;
        m_jumpedForStuck = false;
    } else if (stuck > kJumpWhenStuck && !m_jumpedForStuck) {
        // One jump for each spell of being stuck. Move makes the jump on its next call, since it
        // has already run in this frame.
        m_jumpedForStuck = true;
        m_pendingJump = true;
    }
}

// ----------------------------------------------------------------------------------------- combat

std::optional<PlayerAutopilot::Target> PlayerAutopilot::VisibleEnemy() {
    // Returns the nearest enemy in sight, measured from the eyes, or nothing.
    kx_FirstPersonController* c = Controller();
    if (!c || !c->HeatRoot) return std::nullopt;
    const Vector3 eye = c->HeatRoot->position();
    std::optional<Target> best;
    // Starting at the sight range lets one comparison both limit the range and keep the nearest.
    // It is made before Visible, so farther candidates cost no ray.
    float bestDistance = m_options.sightRange;
    auto consider = [&](eng::GameObject& root, Vector3 point) {
        const float d = (point - eye).magnitude();
        if (d >= bestDistance || !Visible(eye, root, point)) return;
        bestDistance = d;
        best = Target{eng::Ref<eng::GameObject>(&root), point};
    };
    for (kx_PlayerSync* sync : m_world.FindObjectsOfType<kx_PlayerSync>()) {
        eng::GameObject& root = sync->transform().root().gameObject();
        // Skips its own body and any other that isn't remote.
        if (&root == m_body.Get() || !sync->IsRemote()) continue;
        // A team-mate wears its name over its head; an enemy does not.
        const kx_DrawName* tag = sync->DrawName.Get();
        if (tag && tag->Shown) continue;
        const eng::Transform* model = root.transform().Find("Model");
        if (model && !model->gameObject().activeSelf()) continue;  // dead
        // The root is the capsule's centre, so this aims about 1.3 m above the feet.
        consider(root, root.transform().position() + Vector3{0, 0.3f, 0});
    }
    for (eng::GameObject* bot : m_world.FindGameObjectsWithTag("AI"))
        consider(bot->transform().root().gameObject(), bot->transform().position() + Vector3{0, 1.2f, 0});
    return best;
}

// The first hit outside its own body decides: part of the enemy means visible, anything else
// blocks the view. A ray that meets nothing also counts as a clear view.
bool PlayerAutopilot::Visible(Vector3 eye, eng::GameObject& enemy, Vector3 point) {
    const Vector3 to = point - eye;
    const float distance = to.magnitude();
    // Avoids dividing by a length near zero when the point is at the eye.
    if (distance < 0.01f) return true;
    for (const phys::RaycastHit& hit :
         phys::Physics::RaycastAll(eye, to / distance, distance, phys::kDefaultRaycastLayers,
                                   phys::QueryTriggerInteraction::Ignore)) {
        if (OwnedBy(hit.collider, *m_body.Get())) continue;
        return OwnedBy(hit.collider, enemy);
    }
    return true;
}

// Looks at the direct children of the group within 1.5 m on the ground, not at leaves as Places
// does.
bool PlayerAutopilot::NearCover() const {
    eng::GameObject* covers = m_world.Find("CoverPoints");
    if (!covers) return false;
    const Vector3 position = m_body->transform().position();
    for (eng::Transform* cover : covers->transform().children())
        if (Flat(cover->position(), position) < 1.5f) return true;
    return false;
}

// Turns toward the target every frame and works the trigger by the sign of m_burstFrames: positive
// fires, negative pauses, zero is ready for a reload or a new burst.
void PlayerAutopilot::Fight(eng::InputDevice& device, const Target& target) {
    kx_FirstPersonController* c = Controller();
    const Vector3 eye = c->HeatRoot->position();
    const Vector3 to = target.point - eye;
    const float yawError = Mathf::DeltaAngle(m_body->transform().eulerAngles().y, YawOf(to));
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    // A target 1 m higher at 10 m gives about -5.7 degrees, a look upward.
    const float wantPitch = -std::atan2(to.y, flat) * Mathf::Rad2Deg;  // positive looks down
    const float pitchError = wantPitch - SignedPitch(c->HeatRoot->localEulerAngles().x);
    Turn(device, yawError, pitchError);
    Move(device, false, false);
    const bool onTarget = std::fabs(yawError) < 4 && std::fabs(pitchError) < 6;

    // C was pressed at the reload and is not released here, so the body stays down until the count
    // runs out.
    if (m_crouchFrames > 0) {
        // Reloading behind cover.
        --m_crouchFrames;
        Hold(device, KeyCode::Mouse0, false);
        return;
    }
    Hold(device, KeyCode::C, false);
    if (m_burstFrames > 0) {
        // The end of a burst turns straight into a random pause, stored as a negative count that
        // climbs back to zero. The trigger is let go on the following frame.
        if (--m_burstFrames == 0) m_burstFrames = -m_random.Range(12, 30);
        Hold(device, KeyCode::Mouse0, true);
        return;
    }
    Hold(device, KeyCode::Mouse0, false);
    if (m_burstFrames < 0) {
        ++m_burstFrames;
        return;
    }
    // Reloads after five bursts, counting bursts and not rounds.
    if (m_burstsSinceReload >= 5) {
        m_burstsSinceReload = 0;
        Tap(device, KeyCode::R);
        ++m_stats.reloads;
        if (NearCover()) {
            // Ninety frames, about 1.5 seconds at 60 frames a second.
            m_crouchFrames = 90;
            Hold(device, KeyCode::C, true);
            ++m_stats.crouches;
        }
        return;
    }
    // Aim is needed to begin a burst; one already running goes on even if the target slips out of
    // line.
    if (onTarget) {
        m_burstFrames = m_random.Range(8, 20);
        ++m_burstsSinceReload;
        ++m_stats.bursts;
    }
}

// ------------------------------------------------------------------------------------------ input

void PlayerAutopilot::Hold(eng::InputDevice& device, KeyCode key, bool held) {
    if (m_options.touch) {
        // Only fire and crouch have a touch control here; movement keys are ignored because
        // TouchStick does their work. m_touchCrouched changes just when the tap was accepted, so a
        // refused one is tried again on the next call.
        if (key == KeyCode::Mouse0) {
            TouchPress(device, 2, static_cast<int>(TouchAction::Fire), held);
        } else if (key == KeyCode::C && held != m_touchCrouched) {
            // The crouch button toggles.
            if (TouchTap(device, static_cast<int>(TouchAction::Crouch))) m_touchCrouched = held;
        }
        return;
    }
    // m_held lists the keys already down, so repeated calls send one KeyDown and one KeyUp.
    auto it = std::find(m_held.begin(), m_held.end(), key);
    if (held && it == m_held.end()) {
        device.KeyDown(key);
        m_held.push_back(key);
    } else if (!held && it != m_held.end()) {
        device.KeyUp(key);
        m_held.erase(it);
    }
}

void PlayerAutopilot::Tap(eng::InputDevice& device, KeyCode key) {
    if (m_options.touch) {
        if (key == KeyCode::Space) TouchTap(device, static_cast<int>(TouchAction::Jump));
        if (key == KeyCode::R) TouchTap(device, static_cast<int>(TouchAction::Reload));
        return;
    }
    device.KeyDown(key);
    device.KeyUp(key);
}

// Lifts every key and finger this driver holds and forgets the crouch toggle, which belonged to
// the body being left.
void PlayerAutopilot::Release(eng::InputDevice& device) {
    for (KeyCode key : m_held) device.KeyUp(key);
    m_held.clear();
    if (m_stickDown) device.TouchEnd(0);
    if (m_lookDown) device.TouchEnd(1);
    if (m_fireDown) device.TouchEnd(2);
    if (m_tapFinger >= 0) device.TouchEnd(m_tapFinger);
    m_stickDown = m_lookDown = m_fireDown = m_touchCrouched = false;
    m_tapFinger = -1;
    m_burstFrames = 0;
    m_crouchFrames = 0;
}

void PlayerAutopilot::Turn(eng::InputDevice& device, float yawError, float pitchError) {
    kx_FirstPersonController* c = Controller();
    if (m_options.touch) {
        TouchLook(device, Mathf::Clamp(yawError, -kMaxTurnPerFrame, kMaxTurnPerFrame),
                  Mathf::Clamp(pitchError, -kMaxTurnPerFrame, kMaxTurnPerFrame));
        return;
    }
    // The floor of 0.01 keeps a zero sensitivity from dividing by zero below.
    const float xs = std::max(0.01f, c->m_MouseLook.XSensitivity);
    const float ys = std::max(0.01f, c->m_MouseLook.YSensitivity);
    const float yaw = Mathf::Clamp(yawError, -kMaxTurnPerFrame, kMaxTurnPerFrame);
    const float pitch = Mathf::Clamp(pitchError, -kMaxTurnPerFrame, kMaxTurnPerFrame);
    // Look: yaw follows "Mouse X", pitch turns down against "Mouse Y".
    const eng::Vector2 pixels{yaw / (xs * kMouseUnitsPerPixel), -pitch / (ys * kMouseUnitsPerPixel)};
    // Movements under a hundredth of a pixel are not sent.
    if (std::fabs(pixels.x) < 0.01f && std::fabs(pixels.y) < 0.01f) return;
    device.MouseMoveBy(pixels);
}

void PlayerAutopilot::Move(eng::InputDevice& device, bool forward, bool run) {
    // A jump asked for by TrackProgress is made here, on whichever of walking or fighting calls
    // Move first.
    if (m_pendingJump) {
        m_pendingJump = false;
        Tap(device, KeyCode::Space);
    }
    // The controller multiplies the stick by 1.25 and runs above 1: a reading of 0.6 gives 0.75, a
    // walk, and 1.0 gives 1.25, a run.
    if (m_options.touch) {
        // Past 0.8 of the stick's travel is a run.
        TouchStick(device, 0, forward ? (run ? 1.0f : 0.6f) : 0.0f);
        return;
    }
    Hold(device, KeyCode::W, forward);
    Hold(device, KeyCode::LeftShift, forward && run);
}

// ------------------------------------------------------------------------------------------ touch

bool PlayerAutopilot::ButtonCentre(int action, eng::Vector2& centre) const {
    // Looked up for each press, so a button that has moved is hit where it is now. On false the
    // centre is left unset.
    for (kx_TouchButton* b : m_world.FindObjectsOfType<kx_TouchButton>()) {
        if (static_cast<int>(b->Action) != action) continue;
        auto* rect = b->GetComponent<eng::RectTransform>();
        if (!rect) continue;
        const core::Rect r = rect->ScreenRect();
        centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        return true;
    }
    return false;
}

void PlayerAutopilot::TouchStick(eng::InputDevice& device, float x, float y) {
    kx_Joystick* stick = kx_Joystick::Instance();
    auto* rect = stick ? stick->GetComponent<eng::RectTransform>() : nullptr;
    if (!rect) return;
    const core::Rect r = rect->ScreenRect();
    const eng::Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    if (x == 0 && y == 0) {
        if (m_stickDown) device.TouchEnd(0);
        m_stickDown = false;
        return;
    }
    // The finger first lands on the centre and is pushed out from there on the next call.
    if (!m_stickDown) {
        device.TouchBegin(0, centre);
        m_stickDown = true;
        m_stickAt = centre;
        return;
    }
    // Half the width or height is full deflection: on a stick 200 pixels high, y = 0.6 puts the
    // finger 60 pixels from the centre.
    const eng::Vector2 at{centre.x + x * r.width * 0.5f, centre.y + y * r.height * 0.5f};
    if (at.x != m_stickAt.x || at.y != m_stickAt.y) device.TouchMove(0, at);
    m_stickAt = at;
}

void PlayerAutopilot::TouchLook(eng::InputDevice& device, float yawDegrees, float pitchDegrees) {
    kx_FirstPersonController* c = Controller();
    const float dt = static_cast<float>(m_world.Time().deltaTime);
    const float s = std::max(0.01f, c->m_MouseLook.XSensitivity);
    // An empty part of the screen, clear of every control.
    const eng::Vector2 home{eng::Screen::width() * 0.5f, eng::Screen::height() * 0.55f};
    if (!m_lookDown) {
        device.TouchBegin(1, home);
        m_lookDown = true;
        m_lookAt = home;
        return;
    }
    // The step is divided by the frame time, so a frame without time is skipped.
    if (dt <= 0) return;
    // The inverse of a look pad that turns by pixels times sensitivity times frame time: 9 degrees
    // at sensitivity 2 and 0.02 s takes 225 pixels.
    const eng::Vector2 step{yawDegrees / (s * dt), -pitchDegrees / (s * dt)};
    if (std::fabs(step.x) < 0.01f && std::fabs(step.y) < 0.01f) return;
    const eng::Vector2 next{m_lookAt.x + step.x, m_lookAt.y + step.y};
    // The turn of this frame is not sent, but nothing is lost: the error is measured anew on each
    // call.
    if (std::fabs(next.x - home.x) > 350 || std::fabs(next.y - home.y) > 250) {
        // Out of room: lift the finger and put it down again at home.
        device.TouchEnd(1);
        m_lookDown = false;
        return;
    }
    device.TouchMove(1, next);
    m_lookAt = next;
}

void PlayerAutopilot::TouchPress(eng::InputDevice& device, int finger, int action, bool held) {
    // Acts on changes alone. If the button can't be found m_fireDown stays false and the next call
    // tries again; lifting needs no button.
    if (held == m_fireDown) return;
    eng::Vector2 centre;
    if (held && !ButtonCentre(action, centre)) return;
    if (held)
        device.TouchBegin(finger, centre);
    else
        device.TouchEnd(finger);
    m_fireDown = held;
}

// Puts the tap finger down; Feed lifts it at the start of its next call. False means nothing was
// pressed.
bool PlayerAutopilot::TouchTap(eng::InputDevice& device, int action) {
    eng::Vector2 centre;
    if (m_tapFinger >= 0 || !ButtonCentre(action, centre)) return false;
    device.TouchBegin(3, centre);
    m_tapFinger = 3;
    return true;
}
