/*
 * Buffers what game code asks of a rigid body until the physics step picks it up. Forces and
 * torques add up in m_pending, velocity changes go straight into the cached velocities and raise
 * velocityDirty, and sleep and wake are only flags. Moves are the exception: they write to the
 * transform at once. Vectors that are not finite are logged and dropped before they reach this
 * state.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/PhysicsWorld.h"

namespace phys {

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    PhysicsWorld::Of(world()).Impl().Register(*this);
}

void Rigidbody::OnDisable() {
    // The proxy is null when the body is not registered, and then there is nothing to undo.
    if (m_proxy) PhysicsWorld::Of(world()).Impl().Unregister(*this);
}

bool Rigidbody::CheckFinite(Vector3 v, const char* what) const {
    if (IsFinite(v)) return true;
    core::LogError(std::string("Rigidbody on '") + ObjectPath(gameObject()) + "': " + what +
                   " is not finite; ignored");
    return false;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!CheckFinite(v, "the velocity")) return;
    m_velocity = v;
    m_pending.velocityDirty = true;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!CheckFinite(w, "the angular velocity")) return;
    m_angularVelocity = w;
    m_pending.velocityDirty = true;
}

Vector3 Rigidbody::position() const {
    return transform().position();
}
Quaternion Rigidbody::rotation() const {
    return transform().rotation();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!CheckFinite(force, "the force") || isKinematic) return;
    // The lower bound keeps the division for impulses finite when mass is zero or negative.
    const float m = std::max(mass, 1e-7f);
    switch (mode) {
        case ForceMode::Force:
            m_pending.force += force;
            break;
        case ForceMode::Acceleration:
            // Scaled by mass so that the later division by mass cancels out and bodies of any
            // weight speed up alike.
            m_pending.force += force * m;
            break;
        case ForceMode::Impulse:
            // An impulse of 10 on a mass of 2 adds 5 to the velocity at once.
            m_velocity += force / m;
            m_pending.velocityDirty = true;
            break;
        case ForceMode::VelocityChange:
            m_velocity += force;
            m_pending.velocityDirty = true;
            break;
    }
    m_pending.wake = true;
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
    AddForce(transform().rotation() * force, mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!CheckFinite(torque, "the torque") || isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            m_pending.torque += torque;
            break;
        case ForceMode::Impulse:
            // Kept apart from the velocity, unlike a linear impulse, because its effect depends on
            // the inertia, which is not known here.
            m_pending.torqueImpulse += torque;
            break;
        case ForceMode::Acceleration:
            // Acceleration ignores the inertia: the spin changes by torque × step.
            m_angularVelocity += torque * static_cast<float>(world().Time().fixedDeltaTime);
            m_pending.velocityDirty = true;
            break;
        case ForceMode::VelocityChange:
            m_angularVelocity += torque;
            m_pending.velocityDirty = true;
            break;
    }
    m_pending.wake = true;
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
    AddTorque(transform().rotation() * torque, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    // Both vectors are checked first, so a bad position cannot leave the push applied without its
    // torque.
    if (!CheckFinite(force, "the force") || !CheckFinite(position, "the position")) return;
    AddForce(force, mode);
    // Lever arm times force: a push of 10 along y, applied 1 along x from the centre, gives a
    // torque of 10 about z.
    AddTorque(Vector3::Cross(position - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
        !CheckFinite(position, "the explosion position"))
        return;
    // Lowering the origin tilts the push upwards. Distance and falloff are measured from this
    // lowered point as well.
    Vector3 from = position - Vector3{0, upwardsModifier, 0};
    Vector3 offset = worldCenterOfMass() - from;
    float distance = offset.magnitude();
    if (radius > 0 && distance > radius) return;
    // With radius 10 and distance 4, 0.6 of the force is left. A radius of zero or less means full
    // force at any distance.
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // A body right at the origin has no direction to be pushed in, so it goes straight up.
    Vector3 dir = distance > 1e-6f ? offset / distance : Vector3::up;
    AddForce(dir * (force * falloff), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (CheckFinite(p, "the position")) transform().SetPosition(p);
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (IsFinite(q))
        transform().SetRotation(q);
    else
        core::LogError("Rigidbody on '" + ObjectPath(gameObject()) +
                       "': the rotation is not finite; ignored");
}

bool Rigidbody::IsSleeping() const {
    // Reads the state of the Bullet body, so a call to Sleep or WakeUp does not show here until
    // the step has applied it.
    return m_proxy && m_proxy->body && m_proxy->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    m_velocity = {};
    m_angularVelocity = {};
    m_pending.velocityDirty = true;
    m_pending.sleep = true;
}

void Rigidbody::WakeUp() {
    m_pending.wake = true;
}

}  // namespace phys
