#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace phys {

namespace {

constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-6f;

// One Move's sweeps of the capsule: up (jump and step offset), sideways (collide and slide), down
// (gravity and stepping back down). Each pass moves `c`, the capsule's centre.
struct MoveSweeps {
    PhysicsImpl& impl;
    ColliderProxy& proxy;
    Vector3 origin;
    Vector3 horizontal;
    float vertical = 0;
    float halfSegment = 0;
    float skin = 0;
    float cosLimit = 0;

    // Where a contact point lies against the capsule centred at `c`.
    int Classify(Vector3 point, Vector3 c) const {
        float dy = point.y - c.y;
        if (dy < -halfSegment) return kCollisionBelow;
        if (dy > halfSegment) return kCollisionAbove;
        return kCollisionSides;
    }

    // Moves `c` along `motion`, keeping skin width from what it meets; the sweep reaches skin width
    // further, so a surface within the skin counts as touched. Returns whether something was met.
    bool Advance(Vector3& c, Vector3 motion, PhysicsImpl::SweepHit& hit) const {
        float length = motion.magnitude();
        if (length < kTiny) return false;
        Vector3 dir = motion / length;
        if (!impl.SweepCharacter(proxy, c, c + dir * (length + skin), hit)) {
            c += motion;
            return false;
        }
        c += dir * std::clamp(hit.fraction * (length + skin) - skin, 0.0f, length);
        return true;
    }

    // Rises by the upward part of the motion plus the step offset; returns how much of the step
    // offset was really climbed (the down pass takes it back).
    float SweepUp(Vector3& c, float stepUp, int& flags) const {
        const float up = std::max(vertical, 0.0f) + stepUp;
        if (up <= 0) return stepUp;
        PhysicsImpl::SweepHit hit;
        float before = c.y;
        if (Advance(c, {0, up, 0}, hit) && vertical > 0) flags |= kCollisionAbove;
        return std::max(0.0f, (c.y - before) - std::max(vertical, 0.0f));
    }

    // Collide and slide along the horizontal motion.
    void SweepSideways(Vector3& c, int& flags) const {
        PhysicsImpl::SweepHit hit;
        Vector3 remaining = horizontal;
        for (int i = 0; i < kSlideIterations && remaining.sqrMagnitude() > kTiny * kTiny; ++i) {
            float length = remaining.magnitude();
            Vector3 before = c;
            if (!Advance(c, remaining, hit)) break;
            flags |= Classify(hit.point, c);
            Vector3 n = hit.normal;
            if (n.y < cosLimit) {
                // Too steep to walk: treat it as an upright wall, so sliding never climbs it.
                Vector3 flat{n.x, 0, n.z};
                if (flat.sqrMagnitude() > 1e-8f) n = flat.normalized();
            }
            float moved = (c - before).magnitude();
            Vector3 rest = remaining * (1.0f - std::min(1.0f, moved / length));
            remaining = rest - n * Vector3::Dot(rest, n);
            if (Vector3::Dot(remaining, horizontal) <= 0) break;
        }
    }

    // Falls by the downward part of the motion plus the step climbed; returns whether it landed
    // on a slope too steep to walk after a step.
    bool SweepDown(Vector3& c, float stepUp, int& flags) const {
        const float down = std::max(-vertical, 0.0f) + stepUp;
        if (down <= 0) return false;
        PhysicsImpl::SweepHit hit;
        if (!Advance(c, {0, -down, 0}, hit)) return false;
        flags |= Classify(hit.point, c);
        return stepUp > 0 && hit.normal.y < cosLimit;
    }

    Vector3 Run(float stepUp, int& flags, bool& steepLanding) const {
        Vector3 c = origin;
        flags = kCollisionNone;
        stepUp = SweepUp(c, stepUp, flags);
        SweepSideways(c, flags);
        steepLanding = SweepDown(c, stepUp, flags);
        return c;
    }
};

}  // namespace

int CharacterController::Move(Vector3 delta) {
    if (!IsFinite(delta)) {
        core::LogError("CharacterController.Move on '" + ObjectPath(gameObject()) +
                       "': the motion is not finite");
        return m_flags;
    }
    ColliderProxy* p = Proxy();
    if (!p) {
        core::LogError("CharacterController.Move called on inactive controller '" + ObjectPath(gameObject()) +
                       "'");
        return kCollisionNone;
    }
    PhysicsImpl& impl = PhysicsWorld::Of(world()).Impl();
    if (!(impl.KeyOf(*this) == p->key)) impl.BuildShape(*p);  // height or radius changed (crouching)

    eng::Transform& t = transform();
    const Vector3 start = t.position();
    if (!IsFinite(start)) {
        core::LogError("CharacterController.Move on '" + ObjectPath(gameObject()) +
                       "': the position is not finite");
        return m_flags;
    }
    const double dt = world().Time().deltaTime;
    const bool wasSynced = impl.syncedVersion == world().TransformVersion();
    if (delta.magnitude() < minMoveDistance) {
        m_velocity = {};
        return m_flags;
    }
    const Vector3 offset = t.TransformPoint(center) - start;
    MoveSweeps sweeps{.impl = impl,
                      .proxy = *p,
                      .origin = impl.Depenetrate(*p, start + offset),
                      .horizontal = {delta.x, 0, delta.z},
                      .vertical = delta.y,
                      .halfSegment = static_cast<btCapsuleShape*>(p->shape.get())->getHalfHeight(),
                      .skin = std::max(0.0f, skinWidth),
                      .cosLimit = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * core::Mathf::Deg2Rad)};

    const bool canStep =
        (m_flags & kCollisionBelow) && sweeps.horizontal.sqrMagnitude() > kTiny * kTiny && stepOffset > 0;
    int flags = kCollisionNone;
    bool steep = false;
    Vector3 c = sweeps.Run(canStep ? stepOffset : 0.0f, flags, steep);
    // A step that lands on a slope too steep to walk is not a step: walk without stepping instead.
    if (steep) c = sweeps.Run(0.0f, flags, steep);

    const Vector3 end = c - offset;
    t.SetPosition(end);
    impl.PlaceStandalone(*p, btTransform(btQuaternion::getIdentity(), ToBt(c)));
    if (wasSynced) BringOwnCollidersAlong(impl);
    m_velocity = dt > 0 ? (end - start) / static_cast<float>(dt) : Vector3{};
    m_flags = flags;
    return flags;
}

void CharacterController::BringOwnCollidersAlong(PhysicsImpl& impl) {
    // Only this body moved: bring its own colliders (hit boxes) along instead of re-reading the
    // world. A rigid body below moves its colliders itself, so then the world is read again.
    if (gameObject().GetComponentInChildren<Rigidbody>(true)) return;
    gameObject().ForEachComponentInChildren<Collider>(
        [&](Collider& child) {
            if (&child != this && child.Proxy() && !child.Proxy()->owner) impl.SyncCollider(*child.Proxy());
            return true;
        },
        true);
    impl.syncedVersion = world().TransformVersion();
}

bool CharacterController::SimpleMove(Vector3 speed) {
    if (!IsFinite(speed)) {
        core::LogError("CharacterController.SimpleMove on '" + ObjectPath(gameObject()) +
                       "': the speed is not finite");
        return isGrounded();
    }
    const float dt = static_cast<float>(world().Time().deltaTime);
    const float g = PhysicsWorld::Of(world()).gravity().y;
    m_simpleFallSpeed = isGrounded() ? g * dt : m_simpleFallSpeed + g * dt;
    Move(Vector3{speed.x, 0, speed.z} * dt + Vector3{0, m_simpleFallSpeed * dt, 0});
    return isGrounded();
}

}  // namespace phys
