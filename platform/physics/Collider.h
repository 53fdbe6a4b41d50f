#pragma once
// Colliders: box, sphere, capsule and triangle mesh. Trigger or solid; enabled with the behaviour;
// layer and tag come from the object. A collider belongs to the nearest rigid body above it (or on
// its own object); without one it is static and follows its transform each physics step.
#include <string>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Types.h"

namespace phys {

class PhysicsWorld;
struct ColliderProxy;

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

class Collider : public eng::Behaviour {
public:
    ~Collider() override;

    bool isTrigger = false;
    float friction = 0.6f;
    float bounciness = 0.0f;  // 0: no bounce, 1: keeps its speed

    virtual ShapeKind Kind() const = 0;
    // The rigid body that moves this collider (this object or an ancestor), if any.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider (empty at the object's position when not in the world).
    core::Bounds bounds() const;
    // A ray against this collider alone.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) const;
    // Whether the world point lies inside the solid shape (meshes have no inside).
    bool ContainsPoint(Vector3 worldPoint) const;

    void OnEnable() override;
    void OnDisable() override;

    ColliderProxy* Proxy() const { return m_proxy; }

protected:
    Collider() = default;

private:
    friend struct PhysicsImpl;
    ColliderProxy* m_proxy = nullptr;  // owned by the world's physics; null while not registered
};

class BoxCollider final : public Collider {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    ShapeKind Kind() const override { return ShapeKind::Box; }
};

class SphereCollider final : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    ShapeKind Kind() const override { return ShapeKind::Sphere; }
};

// direction: 0 = X, 1 = Y, 2 = Z axis of the object.
class CapsuleCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ShapeKind Kind() const override { return ShapeKind::Capsule; }
};

// A static triangle mesh (walls, floors, ramps). Three indices per triangle into `vertices`.
class MeshCollider final : public Collider {
public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    ShapeKind Kind() const override { return ShapeKind::Mesh; }

    // Replaces the mesh; a registered collider rebuilds its shape at the next physics step.
    void SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles);
    // Empty, non-finite, out-of-range or zero-area data is an error naming the object.
    bool Validate(std::string& error) const;
    // The same check on bare data; `reason` says what is wrong (without the object).
    static bool ValidateData(const std::vector<Vector3>& vertices, const std::vector<int>& triangles,
                             std::string& reason);
    uint32_t MeshVersion() const { return m_meshVersion; }

private:
    uint32_t m_meshVersion = 0;
};

template <typename T>
T* RaycastHit::GetComponent() const {
    return collider ? collider->gameObject().GetComponent<T>() : nullptr;
}

// The slash-separated path of an object from its root, for error lines.
std::string ObjectPath(const eng::GameObject& object);

}  // namespace phys
