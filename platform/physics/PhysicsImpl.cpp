#include "platform/physics/PhysicsImpl.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/CharacterController.h"

namespace phys {

bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

namespace {

// Surfaces combine their friction and bounciness by the average, so a bouncy grenade bounces off a
// plain floor.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

struct PairFilter final : btOverlapFilterCallback {
    explicit PairFilter(const PhysicsImpl& impl) : m_impl(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return m_impl.ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
    const PhysicsImpl& m_impl;
};

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

std::pair<uint64_t, uint64_t> PairKey(const Collider& a, const Collider& b) {
    uint64_t x = a.GetInstanceID(), y = b.GetInstanceID();
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

// Damping per step that matches "velocity / (1 + drag * dt)" at the fixed step.
btScalar DampingFor(float drag, double dt) {
    if (drag <= 0 || dt <= 0) return 0;
    double keep = std::pow(1.0 + dt * drag, -1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

}  // namespace

PhysicsImpl::PhysicsImpl(eng::World& w) : world(w) {
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    dynamics->setGravity(ToBt(gravity));
    dynamics->setForceUpdateAllAabbs(false);
    filter = std::make_unique<PairFilter>(*this);
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    static constexpr const char* kDefaultNames[32] = {"Default", "TransparentFX", "Ignore Raycast",
                                                      "",        "Water",         "UI"};
    for (int i = 0; i < 32; ++i) {
        layerNames[i] = kDefaultNames[i] ? kDefaultNames[i] : "";
        layerCollides[i] = ~0u;
    }
    stepLength = w.Time().fixedDeltaTime;
}

PhysicsImpl::~PhysicsImpl() {
    for (auto& r : bodies) {
        if (r->inWorld) dynamics->removeRigidBody(r->body.get());
        if (r->rb) r->rb->m_proxy = nullptr;
    }
    for (auto& p : colliders) {
        if (p->object && p->object->getBroadphaseHandle()) dynamics->removeCollisionObject(p->object.get());
        if (p->collider) p->collider->m_proxy = nullptr;
    }
    bodies.clear();
    colliders.clear();
}

// ---------------------------------------------------------------- registration

RigidProxy* PhysicsImpl::OwnerFor(Collider& c) {
    if (c.isTrigger || dynamic_cast<CharacterController*>(&c)) return nullptr;
    Rigidbody* rb = c.attachedRigidbody();
    return rb && rb->m_proxy ? rb->m_proxy : nullptr;
}

void PhysicsImpl::Register(Collider& c) {
    if (c.m_proxy) return;
    if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        std::string error;
        if (!mesh->Validate(error)) {
            core::LogError(error);
            return;
        }
    }
    auto proxy = std::make_unique<ColliderProxy>();
    proxy->collider = &c;
    proxy->character = dynamic_cast<CharacterController*>(&c) != nullptr;
    proxy->trigger = c.isTrigger;
    proxy->layer = c.gameObject().layer();
    if (!BuildShape(*proxy)) return;
    ColliderProxy& p = *proxy;
    c.m_proxy = &p;
    colliders.push_back(std::move(proxy));
    if (RigidProxy* owner = OwnerFor(c)) {
        p.owner = owner;
        owner->children.push_back(&p);
        owner->shapeDirty = true;
    } else {
        AddStandalone(p);
    }
    syncedVersion = ~0ull;
}

void PhysicsImpl::Unregister(Collider& c) {
    ColliderProxy* p = c.m_proxy;
    if (!p) return;
    // Exits for every trigger overlap this collider was part of, before it leaves.
    const uint64_t id = c.GetInstanceID();
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
        if (it->first.first == id || it->first.second == id) {
            Collider* self = it->second.a.Get();
            Collider* other = it->second.b.Get();
            if (self && other) {
                events.push_back({PendingEvent::TriggerExit, self, other, {}});
                events.push_back({PendingEvent::TriggerExit, other, self, {}});
            }
            it = triggerPairs.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(touchingPairs, [&](const auto& k) { return k.first == id || k.second == id; });
    if (p->owner) {
        Detach(*p);
    } else {
        RemoveStandalone(*p);
    }
    c.m_proxy = nullptr;
    p->collider = nullptr;
    std::erase_if(colliders, [&](const std::unique_ptr<ColliderProxy>& q) { return q.get() == p; });
    if (dispatchDepth == 0) DispatchEvents();
}

void PhysicsImpl::Register(Rigidbody& rb) {
    if (rb.m_proxy) return;
    auto proxy = std::make_unique<RigidProxy>();
    proxy->isRigid = true;
    proxy->rb = &rb;
    proxy->lastPosition = rb.transform().position();
    proxy->lastRotation = rb.transform().rotation();
    RigidProxy& r = *proxy;
    rb.m_proxy = &r;
    bodies.push_back(std::move(proxy));
    // Adopt the solid colliders below that now belong to this body.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true)) {
        ColliderProxy* p = c->m_proxy;
        if (!p || p->owner == &r || OwnerFor(*c) != &r) continue;
        if (p->owner) {
            Detach(*p);
        } else {
            RemoveStandalone(*p);
        }
        p->owner = &r;
        r.children.push_back(p);
    }
    r.shapeDirty = true;
    syncedVersion = ~0ull;
}

void PhysicsImpl::Unregister(Rigidbody& rb) {
    RigidProxy* r = rb.m_proxy;
    if (!r) return;
    RemoveBody(*r);
    std::vector<ColliderProxy*> orphans = r->children;
    r->children.clear();
    rb.m_proxy = nullptr;
    r->rb = nullptr;
    for (ColliderProxy* p : orphans) {
        p->owner = nullptr;
        if (RigidProxy* other = p->collider ? OwnerFor(*p->collider) : nullptr) {
            p->owner = other;
            other->children.push_back(p);
            other->shapeDirty = true;
        } else {
            AddStandalone(*p);
        }
    }
    std::erase_if(bodies, [&](const std::unique_ptr<RigidProxy>& q) { return q.get() == r; });
}

void PhysicsImpl::Detach(ColliderProxy& p) {
    RigidProxy* r = p.owner;
    std::erase(r->children, &p);
    r->shapeDirty = true;
    p.owner = nullptr;
    // The compound still refers to the child shape: rebuild it now, before the shape can go.
    RebuildCompound(*r);
}

void PhysicsImpl::AddStandalone(ColliderProxy& p) {
    if (!p.object) p.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *p.object;
    o.setCollisionShape(p.shape.get());
    o.setUserPointer(static_cast<ObjectProxy*>(&p));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.character) flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.forceActivationState(DISABLE_DEACTIVATION);
    o.setFriction(p.collider->friction);
    o.setRestitution(p.collider->bounciness);
    p.pose = ColliderPose(*p.collider);
    o.setWorldTransform(p.pose);
    if (!o.getBroadphaseHandle())
        dynamics->addCollisionObject(&o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    // Static objects rest: the step skips their bounds, and moving one updates them explicitly.
    if (!p.character) o.forceActivationState(ISLAND_SLEEPING);
}

void PhysicsImpl::RemoveStandalone(ColliderProxy& p) {
    if (p.object && p.object->getBroadphaseHandle()) dynamics->removeCollisionObject(p.object.get());
}

void PhysicsImpl::AddBody(RigidProxy& r) {
    if (r.inWorld || !r.body || r.children.empty()) return;
    dynamics->addRigidBody(r.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    r.inWorld = true;
}

void PhysicsImpl::RemoveBody(RigidProxy& r) {
    if (!r.inWorld) return;
    dynamics->removeRigidBody(r.body.get());
    r.inWorld = false;
}

void PhysicsImpl::RebuildCompound(RigidProxy& r) {
    bool wasInWorld = r.inWorld;
    RemoveBody(r);
    Rigidbody& rb = *r.rb;
    btTransform bodyPose(ToBt(rb.transform().rotation()), ToBt(rb.transform().position()));
    btTransform inverse = bodyPose.inverse();
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(r.children.size()));
    float friction = 0, bounce = 0;
    for (ColliderProxy* p : r.children) {
        p->localPose = inverse * ColliderPose(*p->collider);
        compound->addChildShape(p->localPose, p->shape.get());
        friction += p->collider->friction;
        bounce += p->collider->bounciness;
    }
    if (!r.body) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
        r.body = std::make_unique<btRigidBody>(info);
        r.body->setUserPointer(static_cast<ObjectProxy*>(&r));
        r.body->setWorldTransform(bodyPose);
        r.body->setInterpolationWorldTransform(bodyPose);
        r.body->setLinearVelocity(ToBt(rb.velocity()));
        r.body->setAngularVelocity(ToBt(rb.angularVelocity()));
    } else {
        r.body->setCollisionShape(compound.get());
    }
    r.compound = std::move(compound);
    if (!r.children.empty()) {
        r.body->setFriction(friction / static_cast<float>(r.children.size()));
        r.body->setRestitution(bounce / static_cast<float>(r.children.size()));
    }
    r.shapeDirty = false;
    r.mass = -1;  // re-apply mass and inertia for the new shape
    ApplyBodySettings(r);
    if (wasInWorld || !r.children.empty()) AddBody(r);
}

void PhysicsImpl::CleanPairs(btCollisionObject* object) {
    if (object && object->getBroadphaseHandle())
        dynamics->getPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(), &dispatcher);
}

void PhysicsImpl::CleanAllPairs() {
    for (auto& p : colliders) CleanPairs(p->object.get());
    for (auto& r : bodies) CleanPairs(r->body.get());
}

// ---------------------------------------------------------------- shapes and poses

ShapeKey PhysicsImpl::KeyOf(const Collider& c) const {
    ShapeKey k;
    k.kind = c.Kind();
    k.scale = Abs(c.transform().lossyScale());
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        k.a = box->size.x, k.b = box->size.y, k.c = box->size.z;
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        k.a = sphere->radius;
    } else if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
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
            btVector3 half(std::max(0.001f, std::fabs(k.a * s.x) * 0.5f),
                           std::max(0.001f, std::fabs(k.b * s.y) * 0.5f),
                           std::max(0.001f, std::fabs(k.c * s.z) * 0.5f));
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(std::min(btScalar(0.04), half[half.minAxis()] * btScalar(0.5)));
            shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            shape =
                std::make_unique<btSphereShape>(std::max(0.001f, std::fabs(k.a) * std::max({s.x, s.y, s.z})));
            break;
        case ShapeKind::Capsule: {
            int axis = std::clamp(static_cast<int>(k.c), 0, 2);
            float axisScale = s[axis];
            float radialScale = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float radius = std::max(0.001f, std::fabs(k.a) * radialScale);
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
            p.meshVertices.clear();
            p.meshVertices.reserve(mesh.vertices.size() * 3);
            for (Vector3 v : mesh.vertices) {
                p.meshVertices.push_back(v.x * s.x);
                p.meshVertices.push_back(v.y * s.y);
                p.meshVertices.push_back(v.z * s.z);
            }
            p.meshIndices = mesh.triangles;
            btIndexedMesh part;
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
    p.key = k;
    if (p.object) p.object->setCollisionShape(p.shape.get());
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

btTransform PhysicsImpl::WorldPose(const ColliderProxy& p) const {
    if (p.owner && p.owner->body) return p.owner->body->getWorldTransform() * p.localPose;
    return p.pose;
}

// ---------------------------------------------------------------- sync

void PhysicsImpl::EnsureSynced() {
    if (syncedVersion != world.TransformVersion()) Sync();
}

void PhysicsImpl::Sync() {
    std::vector<eng::Ref<Collider>> switched;
    for (auto& p : colliders) {
        if (!p->collider) continue;
        if (p->trigger != p->collider->isTrigger) {
            switched.emplace_back(p->collider);
            continue;
        }
        if (!p->owner) SyncCollider(*p);
    }
    // Switching between trigger and solid changes the kind of object: register it anew.
    for (auto& ref : switched) {
        if (Collider* c = ref.Get()) {
            Unregister(*c);
            Register(*c);
        }
    }
    for (auto& r : bodies) SyncBody(*r);
    syncedVersion = world.TransformVersion();
}

void PhysicsImpl::PlaceStandalone(ColliderProxy& p, const btTransform& pose) {
    p.pose = pose;
    if (!p.object) return;
    p.object->setWorldTransform(pose);
    if (p.object->getBroadphaseHandle()) dynamics->updateSingleAabb(p.object.get());
}

void PhysicsImpl::SyncCollider(ColliderProxy& p) {
    Collider& c = *p.collider;
    ShapeKey k = KeyOf(c);
    bool reshaped = !(k == p.key);
    if (reshaped) BuildShape(p);
    if (p.layer != c.gameObject().layer()) {
        p.layer = c.gameObject().layer();
        CleanPairs(p.object.get());
    }
    if (p.object) {
        p.object->setFriction(c.friction);
        p.object->setRestitution(c.bounciness);
    }
    btTransform pose = ColliderPose(c);
    if (!IsFinite(FromBt(pose.getOrigin())) || !IsFinite(FromBt(pose.getRotation()))) {
        if (!p.warnedPose)
            core::LogError("Collider on '" + ObjectPath(c.gameObject()) +
                           "' has a non-finite pose; it stays where it was");
        p.warnedPose = true;
        return;
    }
    p.warnedPose = false;
    // A new shape needs new bounds in the broadphase even where the pose is unchanged.
    if (!reshaped && pose.getOrigin() == p.pose.getOrigin() && pose.getBasis() == p.pose.getBasis()) return;
    PlaceStandalone(p, pose);
}

void PhysicsImpl::ApplyBodySettings(RigidProxy& r) {
    Rigidbody& rb = *r.rb;
    if (!r.body) return;
    btRigidBody& body = *r.body;
    bool reAdd = false;
    float mass = std::max(rb.mass, 1e-7f);
    if (!std::isfinite(rb.mass)) mass = r.mass > 0 ? r.mass : 1;
    if (mass != r.mass || rb.isKinematic != r.kinematic) {
        btVector3 inertia(0, 0, 0);
        if (!rb.isKinematic && r.compound && r.compound->getNumChildShapes() > 0) {
            if (r.compound->getNumChildShapes() == 1 &&
                r.compound->getChildTransform(0).getOrigin().fuzzyZero())
                r.compound->getChildShape(0)->calculateLocalInertia(mass, inertia);
            else
                r.compound->calculateLocalInertia(mass, inertia);
        }
        body.setMassProps(rb.isKinematic ? 0 : mass, inertia);
        body.updateInertiaTensor();
        reAdd = rb.isKinematic != r.kinematic;
        r.mass = mass;
    }
    if (rb.isKinematic != r.kinematic || r.constraints == -1) {
        int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
        if (rb.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        body.setActivationState(rb.isKinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        if (!rb.isKinematic) body.forceActivationState(ACTIVE_TAG);
        r.kinematic = rb.isKinematic;
        body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    if (rb.drag != r.drag || rb.angularDrag != r.angularDrag) {
        body.setDamping(DampingFor(rb.drag, stepLength), DampingFor(rb.angularDrag, stepLength));
        r.drag = rb.drag, r.angularDrag = rb.angularDrag;
    }
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    r.gravity = rb.useGravity;
    if (rb.constraints != r.constraints) {
        int k = rb.constraints;
        body.setLinearFactor(btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1,
                                       k & kFreezePositionZ ? 0 : 1));
        body.setAngularFactor(btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1,
                                        k & kFreezeRotationZ ? 0 : 1));
        r.constraints = k;
    }
    if (rb.detectCollisions != r.detect) {
        // Filtered out of pairs and queries, still simulated.
        r.detect = rb.detectCollisions;
        CleanPairs(r.body.get());
    }
    if (reAdd && r.inWorld) {
        RemoveBody(r);
        AddBody(r);
    } else if (reAdd) {
        AddBody(r);
    }
}

void PhysicsImpl::SyncBody(RigidProxy& r) {
    Rigidbody& rb = *r.rb;
    for (ColliderProxy* p : r.children) {
        ShapeKey k = KeyOf(*p->collider);
        if (!(k == p->key)) {
            p->key = k;
            BuildShape(*p);
        }
    }
    if (r.shapeDirty || !r.body) RebuildCompound(r);
    if (r.layer != rb.gameObject().layer()) {
        r.layer = rb.gameObject().layer();
        CleanPairs(r.body.get());
    }
    ApplyBodySettings(r);
    Vector3 position = rb.transform().position();
    Quaternion rotation = rb.transform().rotation();
    if (!IsFinite(position) || !IsFinite(rotation)) {
        if (!r.warnedPose)
            core::LogError("Rigidbody on '" + ObjectPath(rb.gameObject()) +
                           "' has a non-finite pose; it stays where it was");
        r.warnedPose = true;
        return;
    }
    r.warnedPose = false;
    btRigidBody& body = *r.body;
    if (rb.isKinematic) {
        body.setWorldTransform(btTransform(ToBt(rotation), ToBt(position)));
        if (r.inWorld) dynamics->updateSingleAabb(&body);
    } else if (position != r.lastPosition || !(rotation == r.lastRotation)) {
        // Moved by game code: a teleport.
        btTransform pose(ToBt(rotation), ToBt(position));
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
        if (r.inWorld) dynamics->updateSingleAabb(&body);
        r.lastPosition = position;
        r.lastRotation = rotation;
    }
    auto& pending = rb.PendingState();
    if (!rb.isKinematic) {
        if (pending.velocityDirty) {
            body.setLinearVelocity(ToBt(rb.velocity()));
            body.setAngularVelocity(ToBt(rb.angularVelocity()));
            body.activate(true);
        }
        if (pending.force.sqrMagnitude() > 0) body.applyCentralForce(ToBt(pending.force));
        if (pending.torque.sqrMagnitude() > 0) body.applyTorque(ToBt(pending.torque));
        if (pending.torqueImpulse.sqrMagnitude() > 0) body.applyTorqueImpulse(ToBt(pending.torqueImpulse));
        if (pending.force.sqrMagnitude() > 0 || pending.torque.sqrMagnitude() > 0 ||
            pending.torqueImpulse.sqrMagnitude() > 0 || pending.wake)
            body.activate(true);
        if (pending.sleep) body.setActivationState(ISLAND_SLEEPING);
    }
    pending = {};
}

// ---------------------------------------------------------------- stepping

void PhysicsImpl::Step(double dt) {
    stepLength = dt;
    Sync();
    // Bodies without colliders are not in the collision world; integrate them here.
    for (auto& r : bodies) {
        if (r->inWorld || r->rb->isKinematic || !r->children.empty()) continue;
        Rigidbody& rb = *r->rb;
        Vector3 v = rb.velocity();
        if (rb.useGravity) v += gravity * static_cast<float>(dt);
        v *= 1.0f / (1.0f + static_cast<float>(dt) * std::max(0.0f, rb.drag));
        rb.SetSimulatedState(v, rb.angularVelocity());
        Vector3 pos = rb.transform().position() + v * static_cast<float>(dt);
        rb.transform().SetPosition(pos);
        r->lastPosition = rb.transform().position();
    }
    dynamics->stepSimulation(static_cast<btScalar>(dt), 0);
    WriteBack();
    syncedVersion = world.TransformVersion();  // the poses just written are Bullet's own
    GatherContacts();
    DispatchEvents();
}

void PhysicsImpl::WriteBack() {
    for (auto& r : bodies) {
        if (!r->body || !r->inWorld) continue;
        Rigidbody& rb = *r->rb;
        btRigidBody& body = *r->body;
        btVector3 w = body.getAngularVelocity();
        if (!rb.isKinematic && rb.maxAngularVelocity > 0 && w.length() > rb.maxAngularVelocity) {
            w *= rb.maxAngularVelocity / w.length();
            body.setAngularVelocity(w);
        }
        rb.SetSimulatedState(FromBt(body.getLinearVelocity()), FromBt(w));
        if (rb.isKinematic) continue;
        const btTransform& pose = body.getWorldTransform();
        Vector3 position = FromBt(pose.getOrigin());
        Quaternion rotation = FromBt(pose.getRotation());
        if (!IsFinite(position) || !IsFinite(rotation)) continue;
        rb.transform().SetPositionAndRotation(position, rotation);
        r->lastPosition = rb.transform().position();
        r->lastRotation = rb.transform().rotation();
    }
}

void PhysicsImpl::GatherContacts() {
    std::map<std::pair<uint64_t, uint64_t>, PairState> overlaps;
    std::set<std::pair<uint64_t, uint64_t>> touching;
    struct NewContact {
        Collider* a;
        Collider* b;
        std::vector<ContactPoint> points;
        Vector3 impulse;
    };
    std::vector<NewContact> fresh;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            Collider* a = ColliderOf(o0, pt.m_index0);
            Collider* b = ColliderOf(o1, pt.m_index1);
            if (!a || !b || a == b) continue;
            auto key = PairKey(*a, *b);
            if (a->isTrigger || b->isTrigger) {
                // The trigger side first, so that callbacks run in a stable order.
                if (pt.getDistance() < 0 && !overlaps.count(key))
                    overlaps[key] = a->isTrigger ? PairState{a, b} : PairState{b, a};
                continue;
            }
            if (pt.getDistance() > 0.02f) continue;
            touching.insert(key);
            if (touchingPairs.count(key)) continue;
            auto it = std::find_if(fresh.begin(), fresh.end(), [&](const NewContact& n) {
                return (n.a == a && n.b == b) || (n.a == b && n.b == a);
            });
            if (it == fresh.end()) {
                fresh.push_back({a, b, {}, {}});
                it = fresh.end() - 1;
            }
            bool flipped = it->a != a;
            Vector3 normal = FromBt(pt.m_normalWorldOnB) * (flipped ? -1.0f : 1.0f);
            Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            it->points.push_back({point, normal, pt.getDistance(), it->a, it->b});
            it->impulse += normal * pt.getAppliedImpulse();
        }
    }
    for (auto& [key, state] : overlaps) {
        if (triggerPairs.count(key)) continue;
        events.push_back({PendingEvent::TriggerEnter, state.a, state.b, {}});
        events.push_back({PendingEvent::TriggerEnter, state.b, state.a, {}});
    }
    for (auto& [key, state] : triggerPairs) {
        if (overlaps.count(key)) continue;
        Collider* a = state.a.Get();
        Collider* b = state.b.Get();
        if (!a || !b) continue;
        events.push_back({PendingEvent::TriggerExit, a, b, {}});
        events.push_back({PendingEvent::TriggerExit, b, a, {}});
    }
    triggerPairs = std::move(overlaps);
    touchingPairs = std::move(touching);
    for (auto& n : fresh) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? n.a : n.b;
            Collider* other = side == 0 ? n.b : n.a;
            Collision c;
            c.collider = other;
            c.rigidbody = other->attachedRigidbody();
            Rigidbody* mine = self->attachedRigidbody();
            c.relativeVelocity =
                (c.rigidbody ? c.rigidbody->velocity() : Vector3{}) - (mine ? mine->velocity() : Vector3{});
            c.impulse = side == 0 ? n.impulse : n.impulse * -1.0f;
            for (const ContactPoint& p : n.points) {
                ContactPoint q = p;
                q.thisCollider = self;
                q.otherCollider = other;
                if (side == 1) q.normal = p.normal * -1.0f;
                c.contacts.push_back(q);
            }
            events.push_back({PendingEvent::CollisionEnter, self, other, std::move(c)});
        }
    }
}

void PhysicsImpl::DispatchEvents() {
    if (dispatchDepth > 0) return;
    ++dispatchDepth;
    while (!events.empty()) {
        std::vector<PendingEvent> batch;
        batch.swap(events);
        for (const PendingEvent& e : batch) Deliver(e);
    }
    --dispatchDepth;
}

void PhysicsImpl::Deliver(const PendingEvent& e) {
    Collider* self = e.self.Get();
    Collider* other = e.other.Get();
    if (!self || !other) return;
    // The collider's own object hears it, and the rigid body's object when that is another one.
    std::vector<eng::GameObject*> targets{&self->gameObject()};
    if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->gameObject() != targets[0])
        targets.push_back(&rb->gameObject());
    const uint32_t bit = e.kind == PendingEvent::TriggerEnter  ? eng::kHookTriggerEnter
                         : e.kind == PendingEvent::TriggerExit ? eng::kHookTriggerExit
                                                               : eng::kHookCollisionEnter;
    for (eng::GameObject* target : targets) {
        // An object being destroyed or deactivated hears nothing more (its partner still does).
        if (target->IsDestroying() || !target->activeInHierarchy()) continue;
        std::vector<eng::Ref<eng::Behaviour>> listeners;
        for (auto& c : target->Components())
            if (auto* b = dynamic_cast<eng::Behaviour*>(c.get()); b && (b->HookMask() & bit))
                listeners.emplace_back(b);
        for (auto& ref : listeners) {
            eng::Behaviour* b = ref.Get();
            Collider* o = e.other.Get();
            if (!b || !o || !b->isActiveAndEnabled()) continue;
            switch (e.kind) {
                case PendingEvent::TriggerEnter:
                    world.Guard("OnTriggerEnter", [&] { b->OnTriggerEnter(*o); });
                    break;
                case PendingEvent::TriggerExit:
                    world.Guard("OnTriggerExit", [&] { b->OnTriggerExit(*o); });
                    break;
                case PendingEvent::CollisionEnter:
                    world.Guard("OnCollisionEnter", [&] { b->OnCollisionEnter(e.collision); });
                    break;
            }
        }
    }
}

// ---------------------------------------------------------------- filtering

Collider* PhysicsImpl::ColliderOf(const btCollisionObject* object, int childIndex) const {
    auto* proxy = object ? static_cast<const ObjectProxy*>(object->getUserPointer()) : nullptr;
    if (!proxy) return nullptr;
    if (!proxy->isRigid) return static_cast<const ColliderProxy*>(proxy)->collider;
    auto* r = static_cast<const RigidProxy*>(proxy);
    if (r->children.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(r->children.size()))
        return r->children[static_cast<size_t>(childIndex)]->collider;
    return r->children.front()->collider;
}

bool PhysicsImpl::Accepts(const Collider& c, int layerMask, bool hitTriggers) const {
    if (c.isTrigger && !hitTriggers) return false;
    if (!((static_cast<uint32_t>(layerMask) >> (c.gameObject().layer() & 31)) & 1u)) return false;
    if (Rigidbody* rb = c.attachedRigidbody(); rb && !rb->detectCollisions) return false;
    return true;
}

bool PhysicsImpl::ObjectAccepts(const btCollisionObject* object, int layerMask, bool hitTriggers) const {
    auto* proxy = object ? static_cast<const ObjectProxy*>(object->getUserPointer()) : nullptr;
    if (!proxy) return false;
    if (proxy->isRigid) {
        auto* r = static_cast<const RigidProxy*>(proxy);
        for (ColliderProxy* p : r->children)
            if (Accepts(*p->collider, layerMask, hitTriggers)) return true;
        return false;
    }
    return Accepts(*static_cast<const ColliderProxy*>(proxy)->collider, layerMask, hitTriggers);
}

bool PhysicsImpl::PairIgnored(const Collider& a, const Collider& b) const {
    if (ignoredPairs.empty()) return false;
    return ignoredPairs.count(PairKey(a, b)) > 0;
}

bool PhysicsImpl::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
    auto* pa = static_cast<const ObjectProxy*>(a->getUserPointer());
    auto* pb = static_cast<const ObjectProxy*>(b->getUserPointer());
    if (!pa || !pb) return false;
    struct Side {
        bool trigger = false, mover = false, dynamic = false;
        int layer = 0;
        std::vector<const Collider*> colliders;
    };
    auto describe = [](const ObjectProxy* p) {
        Side s;
        if (p->isRigid) {
            auto* r = static_cast<const RigidProxy*>(p);
            s.mover = true;
            s.dynamic = !r->rb->isKinematic;
            s.layer = r->rb->gameObject().layer();
            if (!r->rb->detectCollisions) s.layer = -1;
            for (auto* c : r->children) s.colliders.push_back(c->collider);
        } else {
            auto* c = static_cast<const ColliderProxy*>(p);
            s.trigger = c->trigger;
            Rigidbody* rb = c->collider->attachedRigidbody();
            s.mover = c->character || rb != nullptr;
            if (rb && !rb->detectCollisions)
                s.layer = -1;
            else
                s.layer = c->collider->gameObject().layer();
            s.colliders.push_back(c->collider);
        }
        return s;
    };
    Side sa = describe(pa), sb = describe(pb);
    if (sa.layer < 0 || sb.layer < 0) return false;
    if (!sa.mover && !sb.mover) return false;
    if (!sa.trigger && !sb.trigger && !sa.dynamic && !sb.dynamic) return false;
    if (!LayersCollide(sa.layer, sb.layer)) return false;
    if (!ignoredPairs.empty()) {
        for (const Collider* x : sa.colliders)
            for (const Collider* y : sb.colliders)
                if (PairIgnored(*x, *y)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- navigation geometry

TriangleSoup PhysicsImpl::CollectStaticGeometry(int layerMask) {
    EnsureSynced();
    TriangleSoup soup;
    auto addTriangle = [&](btVector3 a, btVector3 b, btVector3 c) {
        int base = static_cast<int>(soup.vertices.size());
        soup.vertices.push_back(FromBt(a));
        soup.vertices.push_back(FromBt(b));
        soup.vertices.push_back(FromBt(c));
        soup.indices.insert(soup.indices.end(), {base, base + 1, base + 2});
    };
    for (auto& p : colliders) {
        if (p->owner || p->trigger || p->character || !p->collider) continue;
        if (p->collider->attachedRigidbody()) continue;
        if (!((static_cast<uint32_t>(layerMask) >> (p->collider->gameObject().layer() & 31)) & 1u)) continue;
        const btTransform& pose = p->pose;
        switch (p->key.kind) {
            case ShapeKind::Mesh:
                for (size_t i = 0; i + 2 < p->meshIndices.size(); i += 3) {
                    auto v = [&](int idx) {
                        const float* f = &p->meshVertices[static_cast<size_t>(idx) * 3];
                        return pose * btVector3(f[0], f[1], f[2]);
                    };
                    addTriangle(v(p->meshIndices[i]), v(p->meshIndices[i + 1]), v(p->meshIndices[i + 2]));
                }
                break;
            case ShapeKind::Box: {
                auto* box = static_cast<btBoxShape*>(p->shape.get());
                btVector3 h = box->getHalfExtentsWithMargin();
                btVector3 corner[8];
                for (int i = 0; i < 8; ++i)
                    corner[i] = pose * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(),
                                                 i & 4 ? h.z() : -h.z());
                // Faces wound so that their normals point outwards.
                static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
                for (auto& f : kFaces) {
                    addTriangle(corner[f[0]], corner[f[1]], corner[f[2]]);
                    addTriangle(corner[f[0]], corner[f[2]], corner[f[3]]);
                }
                break;
            }
            case ShapeKind::Sphere:
            case ShapeKind::Capsule: {
                // A coarse hull is enough for walkable-area baking.
                auto* convex = static_cast<btConvexShape*>(p->shape.get());
                constexpr int kRings = 6, kSegments = 8;
                btVector3 points[kRings + 1][kSegments];
                for (int r = 0; r <= kRings; ++r) {
                    float phi = SIMD_PI * static_cast<float>(r) / kRings;
                    for (int s = 0; s < kSegments; ++s) {
                        float theta = SIMD_2_PI * static_cast<float>(s) / kSegments;
                        btVector3 dir(std::sin(phi) * std::cos(theta), std::cos(phi),
                                      std::sin(phi) * std::sin(theta));
                        points[r][s] = pose * convex->localGetSupportingVertex(dir);
                    }
                }
                for (int r = 0; r < kRings; ++r)
                    for (int s = 0; s < kSegments; ++s) {
                        int n = (s + 1) % kSegments;
                        addTriangle(points[r][s], points[r + 1][n], points[r + 1][s]);
                        addTriangle(points[r][s], points[r][n], points[r + 1][n]);
                    }
                break;
            }
        }
    }
    return soup;
}

}  // namespace phys
