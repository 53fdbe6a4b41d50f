#pragma once
// Walks its object along navigation paths: speed, acceleration, turning, stopping distance.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/nav/NavMesh.h"

namespace nav {

class NavMeshAgent final : public eng::Behaviour {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    bool updateRotation = true;  // false: game code turns the object
    bool updatePosition = true;
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;
    int areaMask = kAllAreas;

    bool SetDestination(Vector3 target);
    Vector3 destination() const { return m_destination; }
    bool pathPending() const { return m_pending; }
    bool hasPath() const { return m_hasPath; }
    NavMeshPathStatus pathStatus() const { return m_path.status; }
    const NavMeshPath& path() const { return m_path; }
    // Distance left along the path (0 without one).
    float remainingDistance() const;
    // Within stopping distance of the end of a computed path.
    bool arrived() const;
    Vector3 velocity() const { return m_velocity; }
    Vector3 desiredVelocity() const { return m_desired; }
    Vector3 nextPosition() const;

    bool isStopped() const { return m_stopped; }
    void SetStopped(bool stopped) { m_stopped = stopped; }
    void Stop() { m_stopped = true; }
    void Resume() { m_stopped = false; }
    void ResetPath();
    // Moves onto the mesh at once, dropping the path.
    bool Warp(Vector3 position);
    bool isOnNavMesh() const;
    // Walking an off-mesh link of the path (a ladder, a drop): the height is not taken from the
    // mesh meanwhile, and game code may play a climb instead.
    bool isOnOffMeshLink() const;

    void OnEnable() override;
    void OnDisable() override;

    // One movement step (called by the world's navigation after Update).
    void Tick(float dt);

private:
    friend class NavWorld;
    bool Plan();
    int m_navSlot = -1;  // index in the world's agent list
    Vector3 m_destination;
    NavMeshPath m_path;
    size_t m_corner = 0;
    bool m_hasPath = false;
    bool m_pending = false;
    bool m_stopped = false;
    Vector3 m_velocity, m_desired;
};

}  // namespace nav
