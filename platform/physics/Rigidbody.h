#pragma once
// A rigid body moves the colliders on its object and below. Dynamic bodies are integrated by the
// physics step and write their pose back to the transform; kinematic bodies follow their transform.
#include "platform/engine/Component.h"
#include "platform/physics/Types.h"

namespace phys {

struct RigidProxy;

class Rigidbody final : public eng::Behaviour {
public:
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    bool detectCollisions = true;  // false: no contacts, triggers or query hits
    int constraints = kConstraintsNone;
    float maxAngularVelocity = 7.0f;

    Vector3 velocity() const { return m_velocity; }
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const { return m_angularVelocity; }  // radians per second
    void SetAngularVelocity(Vector3 w);
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const { return position(); }

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    // A push away from `position`, falling off linearly to zero at `radius`.
    void AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    // Kinematic moves (teleports for dynamic bodies).
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    // Used by the physics step.
    struct Pending {
        Vector3 force, torque, torqueImpulse;
        bool velocityDirty = false;
        bool wake = false;
        bool sleep = false;
    };
    Pending& PendingState() { return m_pending; }
    void SetSimulatedState(Vector3 v, Vector3 w) { m_velocity = v, m_angularVelocity = w; }
    RigidProxy* Proxy() const { return m_proxy; }

private:
    friend struct PhysicsImpl;
    bool CheckFinite(Vector3 v, const char* what) const;
    Vector3 m_velocity;
    Vector3 m_angularVelocity;
    Pending m_pending;
    RigidProxy* m_proxy = nullptr;
};

}  // namespace phys
