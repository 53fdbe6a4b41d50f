#pragma once
// Plays a match as a person would, through the same input a person gives: keys and mouse on a
// desktop, the on-screen stick, look pad and buttons on a touch device. It picks destinations
// among the map's places and walks the navigation path corner to corner, takes the ladder to a
// raised place next to it, turns toward enemies it can see (a line-of-sight ray from its eyes),
// fires in bursts, reloads, crouches when it stands at cover, and jumps or re-plans when it is
// stuck. It knows only what its own peer's world shows, and its choices come from its own seeded
// random stream, so the same seed replays the same play.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/input/InputDevice.h"

namespace eng {
class World;
}
class kx_FirstPersonController;
class kx_Ladder;

struct PlayerAutopilotOptions {
    uint64_t seed = 1;
    bool touch = false;  // drive the touch controls (the world must be a touch device)
    // Places to visit first, in order; afterwards places of the map at random.
    std::vector<eng::Vector3> destinations;
    bool useLadder = true;  // climb a ladder to a raised destination near one
    bool fight = true;      // aim at and shoot enemies in sight
    float sightRange = 45;
};

struct PlayerAutopilotStats {
    int destinationsReached = 0;
    double longestStuck = 0;  // seconds without progress while it meant to move
    int ladderClimbs = 0;
    float distanceWalked = 0;  // metres along the ground, over all its bodies
    double airborneTime = 0;
    int bursts = 0;
    int reloads = 0;
    int crouches = 0;
    int replans = 0;
};

class PlayerAutopilot final : public eng::InputDriver {
public:
    PlayerAutopilot(eng::World& world, PlayerAutopilotOptions options);
    void Feed(uint64_t frame, double time, eng::InputDevice& device) override;

    const PlayerAutopilotStats& Stats() const;
    // Where it is heading (empty without a plan).
    std::optional<eng::Vector3> Destination() const;

private:
    enum class Phase { Plan, Walk, LadderApproach, LadderEnter, LadderClimb };
    struct Target {
        eng::Ref<eng::GameObject> root;
        eng::Vector3 point;
    };

    void Adopt(eng::GameObject& body);
    void Release(eng::InputDevice& device);
    void Hold(eng::InputDevice& device, eng::KeyCode key, bool held);
    void Tap(eng::InputDevice& device, eng::KeyCode key);
    bool PickDestination();
    bool PlanPath(eng::Vector3 to);
    void Navigate(eng::InputDevice& device, double time);
    void Fight(eng::InputDevice& device, const Target& target);
    std::optional<Target> VisibleEnemy();
    bool Visible(eng::Vector3 eye, eng::GameObject& enemy, eng::Vector3 point);
    void Turn(eng::InputDevice& device, float yawError, float pitchError);
    void Move(eng::InputDevice& device, bool forward, bool run);
    void TrackProgress(double time, bool meansToMove);
    bool NearCover() const;
    std::vector<eng::Vector3> Places() const;
    eng::Vector3 Feet() const;
    kx_FirstPersonController* Controller() const;

    eng::World& m_world;
    PlayerAutopilotOptions m_options;
    core::Random m_random;
    PlayerAutopilotStats m_stats;
    mutable std::vector<eng::Vector3> m_places;

    eng::Ref<eng::GameObject> m_body;
    eng::Ref<kx_Ladder> m_ladder;
    bool m_ladderLooked = false;
    int m_bodyClimbs = 0;
    double m_bodyAirborne = 0;
    eng::Vector3 m_lastPosition;
    Phase m_phase = Phase::Plan;
    std::vector<eng::Vector3> m_corners;
    size_t m_corner = 0;
    std::optional<eng::Vector3> m_destination;
    size_t m_nextListed = 0;
    double m_planTime = 0;

    eng::Vector3 m_progressFrom;
    double m_progressTime = 0;
    bool m_jumpedForStuck = false;

    std::vector<eng::KeyCode> m_held;
    int m_burstFrames = 0;  // > 0: firing; < 0: pausing between bursts
    int m_burstsSinceReload = 0;
    int m_crouchFrames = 0;
    int m_lookFrames = 0;  // frames between two looks for enemies
    std::optional<Target> m_target;
    double m_fightSince = -1;  // when it stopped to fight the enemy in sight
    double m_moveOnUntil = 0;  // after a fight, it walks on for a while whoever it sees

    // Touch controls: finger 0 holds the stick, finger 1 the look pad, 2 the fire button, 3 taps.
    void TouchStick(eng::InputDevice& device, float x, float y);
    void TouchLook(eng::InputDevice& device, float yawDegrees, float pitchDegrees);
    void TouchPress(eng::InputDevice& device, int finger, int action, bool held);
    bool TouchTap(eng::InputDevice& device, int action);
    bool ButtonCentre(int action, eng::Vector2& centre) const;
    bool m_stickDown = false, m_lookDown = false, m_fireDown = false, m_touchCrouched = false;
    eng::Vector2 m_stickAt, m_lookAt;
    int m_tapFinger = -1;  // the tap finger lifts on the next frame

    bool m_pendingJump = false;
    double m_ladderBlockedUntil = 0;  // after a failed climb, walk for a while
    double m_time = 0;
};
