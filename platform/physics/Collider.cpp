/*
 * Ties colliders to the physics of their world and answers questions about a single collider.
 * Enabling registers the collider and disabling unregisters it; in between, the proxy that physics
 * owns carries the shape which bounds, Raycast and ContainsPoint work on. Without a proxy those
 * three still return an answer, an empty box or false, instead of failing. Mesh data takes a
 * separate path: SetMesh stores it and raises a version, while the validation functions check it
 * and describe the first problem found.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace phys {

// Walks up the parents and puts each name in front: for Hand under Arm under Body the path grows
// from "Hand" to "Arm/Hand" to "Body/Arm/Hand".
std::string ObjectPath(const eng::GameObject& object) {
    std::string path = object.name();
    for (const eng::Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// A hit without a collider gives null here and in the accessors below, so test the result before
// using it.
eng::Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}
eng::GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}
eng::Transform* RaycastHit::root() const {
    return collider ? &collider->transform().root() : nullptr;
}
// Null has two meanings here: nothing was hit, or the collider that was hit has no rigid body.
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
eng::Transform* Collision::transform() const {
    return collider ? &collider->transform() : nullptr;
}
eng::GameObject* Collision::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Collider::~Collider() = default;

void Collider::OnEnable() {
    PhysicsWorld::Of(world()).Impl().Register(*this);
}

void Collider::OnDisable() {
    if (m_proxy) PhysicsWorld::Of(world()).Impl().Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A character controller is moved by its own sweeps, so it reports no body even when a
    // Rigidbody sits above it.
    if (dynamic_cast<const CharacterController*>(this)) return nullptr;
    return gameObject().GetComponentInParent<Rigidbody>();
}

core::Bounds Collider::bounds() const {
    if (!m_proxy) return {transform().position(), {}};
    btVector3 lo, hi;
    // The box is aligned to the world axes and so grows with rotation: a cube of side 1 turned 45
    // degrees about Y spans about 1.41 in X and Z.
    m_proxy->shape->getAabb(PhysicsWorld::Of(world()).Impl().WorldPose(*m_proxy), lo, hi);
    return core::Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

bool Collider::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) const {
    if (!m_proxy) return false;
    // An infinite maxDistance is accepted and only NaN is refused. An unregistered collider has
    // already returned false, without a log line.
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
        core::LogError("Collider.Raycast on '" + ObjectPath(gameObject()) + "': the ray is not finite");
        return false;
    }
    return PhysicsWorld::Of(world()).Impl().RaycastOne(*m_proxy, origin, direction, maxDistance, hit);
}

bool Collider::ContainsPoint(Vector3 worldPoint) const {
    if (!m_proxy || m_proxy->key.kind == ShapeKind::Mesh) return false;
    const PhysicsImpl& impl = PhysicsWorld::Of(world()).Impl();
    // Bringing the point into the shape's own frame lets the cases below ignore position and
    // rotation.
    btVector3 local = impl.WorldPose(*m_proxy).invXform(ToBt(worldPoint));
    constexpr btScalar kSurface = btScalar(1e-4);  // a point on the surface is outside
    const btCollisionShape* shape = m_proxy->shape.get();
    switch (m_proxy->key.kind) {
        case ShapeKind::Box: {
            // Bullet stores box extents reduced by the collision margin; this getter adds it back,
            // giving the full half size. With a half size of 0.5 the limit is 0.4999 on each axis.
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            return std::fabs(local.x()) < h.x() - kSurface && std::fabs(local.y()) < h.y() - kSurface &&
                   std::fabs(local.z()) < h.z() - kSurface;
        }
        case ShapeKind::Sphere: {
            btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            return local.length() < r - kSurface;
        }
        case ShapeKind::Capsule: {
            auto* capsule = static_cast<const btCapsuleShape*>(shape);
            int axis = capsule->getUpAxis();
            btScalar half = capsule->getHalfHeight();
            btVector3 onAxis(0, 0, 0);
            // Takes the nearest point on the capsule's inner segment, then compares the distance
            // to it with the radius. With half and radius both 0.5, a point at 0.9 on the axis
            // clamps to 0.5 and is 0.4 away, so inside; one at 1.1 is 0.6 away, so outside.
            onAxis[axis] = btClamped(local[axis], -half, half);
            return (local - onAxis).length() < capsule->getRadius() - kSurface;
        }
        case ShapeKind::Mesh:
            return false;
    }
    return false;
}

void MeshCollider::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    // Only this call raises the version; writing to the public vectors directly leaves it
    // unchanged. The data is not checked here.
    ++m_meshVersion;
}

// `error` is written only on failure.
bool MeshCollider::Validate(std::string& error) const {
    std::string reason;
    if (ValidateData(vertices, triangles, reason)) return true;
    error = "Mesh collider on '" + ObjectPath(gameObject()) + "': " + reason;
    return false;
}

// The checks build on each other: a length divisible by 3 keeps the reads at t + 1 and t + 2
// inside the list, and the index check must pass before the corners are fetched.
bool MeshCollider::ValidateData(const std::vector<Vector3>& vertices, const std::vector<int>& triangles,
                                std::string& reason) {
    if (vertices.empty() || triangles.empty()) {
        reason = "the mesh is empty";
        return false;
    }
    if (triangles.size() % 3 != 0) {
        reason =
            "the triangle list has " + std::to_string(triangles.size()) + " indices, not a multiple of 3";
        return false;
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (!IsFinite(vertices[i])) {
            reason = "vertex " + std::to_string(i) + " is not finite";
            return false;
        }
    }
    for (size_t t = 0; t < triangles.size(); t += 3) {
        for (size_t k = 0; k < 3; ++k) {
            int index = triangles[t + k];
            if (index < 0 || static_cast<size_t>(index) >= vertices.size()) {
                // t steps through indices, so t / 3 is the triangle's number: t = 6 is triangle 2.
                reason = "triangle " + std::to_string(t / 3) + " refers to vertex " + std::to_string(index) +
                         " of " + std::to_string(vertices.size());
                return false;
            }
        }
        Vector3 a = vertices[static_cast<size_t>(triangles[t])];
        Vector3 b = vertices[static_cast<size_t>(triangles[t + 1])];
        Vector3 c = vertices[static_cast<size_t>(triangles[t + 2])];
        // The cross product's length is twice the area, so this refuses areas below about 5e-7.
        // Legs of 0.0005 at a right angle give 6.25e-14 and fail; legs of 0.01 give 1e-8 and pass.
        // A repeated vertex gives zero.
        if (Vector3::Cross(b - a, c - a).sqrMagnitude() < 1e-12f) {
            reason = "triangle " + std::to_string(t / 3) + " is degenerate (zero area)";
            return false;
        }
    }
    return true;
}

}  // namespace phys
