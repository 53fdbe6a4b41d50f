#pragma once
// Plain value types of the physics layer: query options, force modes, hits, contacts and flags.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace phys {

using eng::Quaternion;
using eng::Vector3;

class Collider;
class Rigidbody;

// Layers 0-31. Queries take a bit mask of the layers they may hit.
constexpr int kAllLayers = -1;
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

// Whether a query reports trigger colliders. UseGlobal follows the world's queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

// Where the character mover touched something during its last move.
enum CollisionFlags : int {
    kCollisionNone = 0,
    kCollisionSides = 1,
    kCollisionAbove = 2,
    kCollisionBelow = 4
};

// Axes a rigid body may not move or turn about.
enum RigidbodyConstraints : int {
    kConstraintsNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

// One query hit. Valid for the frame it was made in (the collider may be destroyed later).
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    int triangleIndex = -1;  // mesh colliders only
    Collider* collider = nullptr;

    eng::Transform* transform() const;
    eng::GameObject* gameObject() const;
    eng::Transform* root() const;  // the topmost ancestor of the hit object
    Rigidbody* rigidbody() const;
    template <typename T>
    T* GetComponent() const;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // points from the other collider towards this one
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a behaviour receives in OnCollisionEnter: the other side and the contact points.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other rigid body, when it has one
    Vector3 relativeVelocity;
    Vector3 impulse;
    std::vector<ContactPoint> contacts;

    eng::Transform* transform() const;
    eng::GameObject* gameObject() const;
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

}  // namespace phys
