#pragma once
// The capsule of a walking body, moved by collide-and-slide rather than by forces. Move() sweeps the
// capsule through the world, climbs steps up to stepOffset, refuses slopes steeper than slopeLimit
// and reports where it touched. Setting the transform's position teleports it.
#include "platform/physics/Collider.h"

namespace phys {

struct PhysicsImpl;

class CharacterController final : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;  // degrees
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;

    ShapeKind Kind() const override { return ShapeKind::Capsule; }

    // Moves by `delta` (world units, no gravity added) and returns the collision flags.
    int Move(Vector3 delta);
    // Moves horizontally at `speed` per second with gravity; returns whether grounded.
    bool SimpleMove(Vector3 speed);

    bool isGrounded() const { return (m_flags & kCollisionBelow) != 0; }
    int collisionFlags() const { return m_flags; }
    Vector3 velocity() const { return m_velocity; }

private:
    void BringOwnCollidersAlong(PhysicsImpl& impl);

    int m_flags = kCollisionNone;
    Vector3 m_velocity;
    float m_simpleFallSpeed = 0;
};

}  // namespace phys
