/*
 * Steers an object along a path from NavWorld, which calls Tick on the agent after it registers in
 * OnEnable. SetDestination has Plan fill m_path and choose m_corner, the corner walked to next;
 * Tick advances that index, adjusts the velocity and writes the transform. The distance and
 * arrival queries read the same path and index. Corners lie on the mesh, so baseOffset is taken
 * off the object's position before comparing and added back when writing.
 */
#include "platform/nav/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/nav/NavWorld.h"

namespace nav {

namespace {
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
constexpr float kCornerReached = 0.05f;
}  // namespace

void NavMeshAgent::OnEnable() {
    NavWorld::Of(world()).Add(*this);
}
void NavMeshAgent::OnDisable() {
    NavWorld::Of(world()).Remove(*this);
}

// Plans at once, and a partial path also returns true. A non-finite target leaves the former
// destination and path in place.
bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!Finite(target)) {
        core::LogError("NavMeshAgent.SetDestination on '" + name() + "': the destination is not finite");
        return false;
    }
    m_destination = target;
    return Plan();
}

bool NavMeshAgent::Plan() {
    m_pending = false;
    Vector3 feet = transform().position() - Vector3{0, baseOffset, 0};
    if (!NavWorld::Of(world()).CalculatePath(feet, m_destination, areaMask, m_path) ||
        m_path.corners.empty()) {
        m_hasPath = false;
        m_path.ClearCorners();
        return false;
    }
    m_hasPath = true;
    // Corner 0 is the start of the path, so walking aims at corner 1 unless there is just one.
    m_corner = m_path.corners.size() > 1 ? 1 : 0;
    return true;
}

// Feet to the next corner plus the later segments: 2 to the corner and 3 beyond it give 5.
float NavMeshAgent::remainingDistance() const {
    if (!m_hasPath || m_path.corners.empty()) return 0;
    Vector3 feet = transform().position() - Vector3{0, baseOffset, 0};
    float d = Vector3::Distance(feet, m_path.corners[m_corner]);
    for (size_t i = m_corner + 1; i < m_path.corners.size(); ++i)
        d += Vector3::Distance(m_path.corners[i - 1], m_path.corners[i]);
    return d;
}

// Tick halts within 0.001 of the stopping distance, so the 0.01 of slack lets a halted agent count
// as arrived.
bool NavMeshAgent::arrived() const {
    return m_hasPath && !m_pending && remainingDistance() <= std::max(stoppingDistance, 0.0f) + 0.01f;
}

Vector3 NavMeshAgent::nextPosition() const {
    return m_hasPath && !m_path.corners.empty() ? m_path.corners[m_corner] : transform().position();
}

void NavMeshAgent::ResetPath() {
    m_path.ClearCorners();
    m_hasPath = false;
    m_pending = false;
    m_corner = 0;
}

bool NavMeshAgent::Warp(Vector3 position) {
    NavMeshHit hit;
    if (!Finite(position) ||
        !NavWorld::Of(world()).SamplePosition(position, hit, std::max(radius * 4, 2.0f), areaMask)) {
        core::LogWarning("NavMeshAgent.Warp on '" + name() +
                         "': the position is not near the navigation mesh");
        return false;
    }
    transform().SetPosition(hit.position + Vector3{0, baseOffset, 0});
    ResetPath();
    m_velocity = m_desired = {};
    return true;
}

bool NavMeshAgent::isOnNavMesh() const {
    NavMeshHit hit;
    return NavWorld::Of(world()).SamplePosition(transform().position() - Vector3{0, baseOffset, 0}, hit, 0.5f,
                                                areaMask);
}

// Link flags belong to the corner a segment leaves from, hence m_corner - 1 for the segment being
// walked.
bool NavMeshAgent::isOnOffMeshLink() const {
    return m_hasPath && m_corner > 0 && m_corner - 1 < m_path.offMeshLinks.size() &&
           m_path.offMeshLinks[m_corner - 1];
}

void NavMeshAgent::Tick(float dt) {
    if (m_pending) Plan();
    if (!m_hasPath || m_stopped || dt <= 0 || m_path.corners.empty()) {
        m_desired = {};
        // A frame with dt of 0 keeps the velocity, so walking goes on at the same speed
        // afterwards.
        if (m_stopped || !m_hasPath) m_velocity = {};
        return;
    }
    eng::Transform& t = transform();
    Vector3 pos = t.position() - Vector3{0, baseOffset, 0};
    const auto& corners = m_path.corners;
    while (m_corner + 1 < corners.size() && Vector3::Distance(pos, corners[m_corner]) < kCornerReached)
        ++m_corner;
    const float remaining = remainingDistance();
    const float stop = std::max(stoppingDistance, 0.0f);
    if (remaining <= stop + 1e-3f) {
        m_velocity = m_desired = {};
        return;
    }
    Vector3 dir = (corners[m_corner] - pos).normalized();
    // With acceleration 8 and 0.25 left, braking caps the speed at sqrt(2 * 8 * 0.25) = 2; with 1
    // left the cap is 4, above the default speed.
    float desiredSpeed = std::max(speed, 0.0f);
    // Braking so as to come to rest at the stopping distance.
    if (autoBraking && acceleration > 0)
        desiredSpeed = std::min(desiredSpeed, std::sqrt(2 * acceleration * std::max(remaining - stop, 0.0f)));
    m_desired = dir * desiredSpeed;
    m_velocity = Vector3::MoveTowards(m_velocity, m_desired, std::max(acceleration, 0.0f) * dt);
    // Walk along the corners, never beyond the stopping distance.
    float step = std::min(m_velocity.magnitude() * dt, remaining - stop);
    // A step may pass several corners: with step 1 and a corner 0.3 away, the other 0.7 goes into
    // the next segment. Dividing by d is sound because d exceeds a positive step there.
    while (step > 0) {
        Vector3 seg = corners[m_corner] - pos;
        float d = seg.magnitude();
        if (d <= step) {
            pos = corners[m_corner];
            step -= d;
            if (m_corner + 1 >= corners.size()) break;
            ++m_corner;
        } else {
            pos += seg * (step / d);
            step = 0;
        }
    }
    float h = 0;
    if (!isOnOffMeshLink() && NavWorld::Of(world()).HeightAt(pos, h)) pos.y = h;
    if (updatePosition) t.SetPosition(pos + Vector3{0, baseOffset, 0});
    // Dropping the vertical part keeps the object from pitching on slopes; below a speed of 0.01
    // there is no useful heading.
    Vector3 flat{m_velocity.x, 0, m_velocity.z};
    if (updateRotation && flat.sqrMagnitude() > 1e-4f)
        t.SetRotation(eng::Quaternion::RotateTowards(t.rotation(), eng::Quaternion::LookRotation(flat),
                                                     angularSpeed * dt));
}

}  // namespace nav
