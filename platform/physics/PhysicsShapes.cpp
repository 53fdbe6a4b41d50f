// Bullet shapes from collider fields, and collider poses.
#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

namespace {

// Turns collider fields into Bullet shapes and poses. KeyOf condenses the fields and the scale
// into a ShapeKey, which the sync compares with the stored one to decide whether BuildShape must
// run. BuildShape bakes the scale into the shape, so the poses from ColliderPose carry rotation
// and position alone. A rebuilt shape is handed to the collision object or the owner's compound
// before the old one is freed. WorldPose then reads the pose from the body for owned colliders and
// from the proxy for the others.
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

ShapeKey PhysicsImpl::KeyOf(const Collider& c) const {
    ShapeKey k;
    k.kind = c.Kind();
    // Signs are dropped, so scales of 2 and -2 give the same key and flipping one causes no
    // rebuild.
    k.scale = Abs(c.transform().lossyScale());
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        k.a = box->size.x, k.b = box->size.y, k.c = box->size.z;
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        k.a = sphere->radius;
    } else if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
        // The 1 selects the y axis in the capsule case of BuildShape.
        k.a = cc->radius, k.b = cc->height, k.c = 1;
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        k.a = capsule->radius, k.b = capsule->height, k.c = static_cast<float>(capsule->direction);
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        k.meshVersion = mesh->MeshVersion();
        k.a = static_cast<float>(mesh->vertices.size());
        k.b = static_cast<float>(mesh->triangles.size());
    }
    return k;
}

bool PhysicsImpl::BuildShape(ColliderProxy& p) {
    const Collider& c = *p.collider;
    ShapeKey k = KeyOf(c);
    const Vector3 s = k.scale;
    std::unique_ptr<btCollisionShape> shape;
    switch (k.kind) {
        case ShapeKind::Box: {
            // Bullet wants half extents: size 2 at scale 3 gives 3. The floor of 0.001 keeps a
            // flat or zero-sized box from collapsing.
            btVector3 half(std::max(0.001f, std::fabs(k.a * s.x) * 0.5f),
                           std::max(0.001f, std::fabs(k.b * s.y) * 0.5f),
                           std::max(0.001f, std::fabs(k.c * s.z) * 0.5f));
            auto box = std::make_unique<btBoxShape>(half);
            // A thin box needs a margin below its half thickness: a smallest half extent of 0.02
            // gives min(0.04, 0.01) = 0.01.
            box->setMargin(std::min(btScalar(0.04), half[half.minAxis()] * btScalar(0.5)));
            shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 2, 3)
            // gives 1.5.
            shape =
                std::make_unique<btSphereShape>(std::max(0.001f, std::fabs(k.a) * std::max({s.x, s.y, s.z})));
            break;
        case ShapeKind::Capsule: {
            int axis = std::clamp(static_cast<int>(k.c), 0, 2);
            float axisScale = s[axis];
            // The wider of the two cross axes sets the radius; for axis 1 the indices are 2 and 0,
            // so z and x.
            float radialScale = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float radius = std::max(0.001f, std::fabs(k.a) * radialScale);
            // The height includes both caps, but Bullet takes the length between them: height 2
            // and radius 0.5 give 1. A height below the diameter gives 0, which is a sphere.
            float cylinder = std::max(0.0f, std::fabs(k.b) * axisScale - 2 * radius);
            if (axis == 0)
                shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (axis == 2)
                shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            else
                shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            break;
        }
        case ShapeKind::Mesh: {
            auto& mesh = static_cast<const MeshCollider&>(c);
            // Bullet reads vertices and indices through pointers without copying them, so the
            // proxy keeps both buffers and they must not change while the shape is in use.
            p.meshVertices.clear();
            p.meshVertices.reserve(mesh.vertices.size() * 3);
            for (Vector3 v : mesh.vertices) {
                p.meshVertices.push_back(v.x * s.x);
                p.meshVertices.push_back(v.y * s.y);
                p.meshVertices.push_back(v.z * s.z);
            }
            p.meshIndices = mesh.triangles;
            btIndexedMesh part;
            // Three indices make a triangle, so 36 indices give 12.
            part.m_numTriangles = static_cast<int>(p.meshIndices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(p.meshIndices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(mesh.vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(p.meshVertices.data());
            part.m_vertexStride = 3 * sizeof(float);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            auto array = std::make_unique<btTriangleIndexVertexArray>();
            array->addIndexedMesh(part, PHY_INTEGER);
            shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
            p.meshArray = std::move(array);
            break;
        }
    }
    // The old shape may still be referenced by a compound or object: swap it in first.
    std::unique_ptr<btCollisionShape> old = std::move(p.shape);
    p.shape = std::move(shape);
    // Storing the key lets the next sync see the shape as current.
    p.key = k;
    if (p.object) p.object->setCollisionShape(p.shape.get());
    // The new compound takes in p.shape, so nothing refers to the old shape when it is released
    // below. During registration there is no owner yet and this is skipped.
    if (p.owner) RebuildCompound(*p.owner);
    old.reset();
    return true;
}

btTransform PhysicsImpl::ColliderPose(const Collider& c) const {
    const eng::Transform& t = c.transform();
    Vector3 center;
    if (auto* box = dynamic_cast<const BoxCollider*>(&c))
        center = box->center;
    else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
        center = sphere->center;
    else if (auto* cc = dynamic_cast<const CharacterController*>(&c))
        center = cc->center;
    else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c))
        center = capsule->center;
    // A character capsule always stands upright, whatever the body's rotation.
    Quaternion rotation = dynamic_cast<const CharacterController*>(&c) ? Quaternion::identity : t.rotation();
    Vector3 origin = t.TransformPoint(center);
    return btTransform(ToBt(rotation), ToBt(origin));
}

// An owned collider follows the simulated body through the local pose from the last rebuild, since
// p.pose is updated just for standalone ones.
btTransform PhysicsImpl::WorldPose(const ColliderProxy& p) const {
    if (p.owner && p.owner->body) return p.owner->body->getWorldTransform() * p.localPose;
    return p.pose;
}

}  // namespace phys
