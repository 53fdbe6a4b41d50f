#pragma once
// Private: the Bullet side of a world's physics. Never included by headers outside this folder.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/StaticGeometry.h"

namespace eng {
class World;
}

namespace phys {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
bool IsFinite(Vector3 v);
bool IsFinite(Quaternion q);

// A pair of colliders by instance id, the lower first.
inline std::pair<uint64_t, uint64_t> PairKey(const Collider& a, const Collider& b) {
    uint64_t x = a.GetInstanceID(), y = b.GetInstanceID();
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

struct RigidProxy;

// What a Bullet collision object's user pointer refers to.
struct ObjectProxy {
    bool isRigid = false;
};

// The shape parameters last applied, to notice edits of collider fields.
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    float a = 0, b = 0, c = 0;  // box half extents, or radius / height / axis
    Vector3 scale;
    uint32_t meshVersion = 0;
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderProxy : ObjectProxy {
    Collider* collider = nullptr;
    bool character = false;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    ShapeKey key;
    std::unique_ptr<btCollisionObject> object;           // standalone objects (static, trigger, character)
    RigidProxy* owner = nullptr;                         // set when the collider is part of a rigid body
    btTransform localPose = btTransform::getIdentity();  // within the owner's body
    btTransform pose = btTransform::getIdentity();       // world pose last applied
    int layer = 0;
    bool trigger = false;
    bool warnedPose = false;
};

struct RigidProxy : ObjectProxy {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> children;  // in compound child order
    bool shapeDirty = true;
    bool inWorld = false;
    // state last applied to Bullet
    float mass = -1, drag = -1, angularDrag = -1;
    bool kinematic = false, gravity = true, detect = true;
    int constraints = -1;
    int layer = 0;
    Vector3 lastPosition;
    Quaternion lastRotation;
    bool warnedPose = false;
};

struct PendingEvent {
    enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
    eng::Ref<Collider> self;
    eng::Ref<Collider> other;
    Collision collision;
};

struct PhysicsImpl {
    explicit PhysicsImpl(eng::World& world);
    ~PhysicsImpl();

    eng::World& world;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<RigidProxy>> bodies;
    Vector3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = true;
    std::string layerNames[32];
    uint32_t layerCollides[32];
    std::set<std::pair<uint64_t, uint64_t>> ignoredPairs;
    uint64_t syncedVersion = ~0ull;  // the world's transform version last pushed into Bullet
    double stepLength = 0.02;

    using PairId = std::pair<uint64_t, uint64_t>;
    struct TriggerPair {
        PairId key;
        eng::Ref<Collider> a, b;  // the trigger side first
        uint32_t seen = 0;        // order of discovery within the step
    };
    struct NewContact {
        Collider* a;
        Collider* b;
        std::vector<ContactPoint> points;
        Vector3 impulse;
    };
    // Sorted by key. The scratch lists are this step's findings; they swap with the kept ones, so
    // a steady step reuses their memory instead of allocating.
    std::vector<TriggerPair> triggerPairs, overlapScratch;
    std::vector<PairId> touchingPairs, touchingScratch;
    std::vector<NewContact> fresh;  // the first freshCount entries are this step's
    size_t freshCount = 0;
    std::vector<PendingEvent> events, dispatching;
    std::vector<std::vector<ContactPoint>> contactLists;  // of delivered collisions, for the next ones
    std::vector<eng::Ref<eng::Behaviour>> listeners;      // of the events being delivered
    int dispatchDepth = 0;

    // registration
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& rb);
    void Unregister(Rigidbody& rb);
    RigidProxy* OwnerFor(Collider& c);
    void Attach(ColliderProxy& p);
    void Detach(ColliderProxy& p);
    void AddStandalone(ColliderProxy& p);
    void RemoveStandalone(ColliderProxy& p);
    void AddBody(RigidProxy& r);
    void RemoveBody(RigidProxy& r);
    void RebuildCompound(RigidProxy& r);
    void CleanPairs(btCollisionObject* object);
    void CleanAllPairs();

    // shapes and poses
    bool BuildShape(ColliderProxy& p);  // false: the collider stays out of the world
    ShapeKey KeyOf(const Collider& c) const;
    btTransform ColliderPose(const Collider& c) const;
    btTransform WorldPose(const ColliderProxy& p) const;

    // stepping
    void EnsureSynced();
    void Sync();
    void SyncCollider(ColliderProxy& p);
    void SyncBody(RigidProxy& r);
    void ApplyBodySettings(RigidProxy& r);
    void Step(double dt);
    void WriteBack();
    void GatherContacts();
    void DispatchEvents();
    void Deliver(const PendingEvent& e);

    // filtering
    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
    bool Accepts(const Collider& c, int layerMask, bool hitTriggers) const;
    bool ObjectAccepts(const btCollisionObject* object, int layerMask, bool hitTriggers) const;
    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const;
    bool PairIgnored(const Collider& a, const Collider& b) const;
    bool LayersCollide(int a, int b) const { return (layerCollides[a & 31] >> (b & 31)) & 1u; }
    bool HitTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers
                                                       : q == QueryTriggerInteraction::Collide;
    }

    // queries
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int mask, bool triggers,
                 RaycastHit* hit, std::vector<RaycastHit>* all);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int mask,
                    bool triggers, RaycastHit& hit);
    std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int mask, bool triggers);
    bool RaycastOne(const ColliderProxy& p, Vector3 origin, Vector3 direction, float maxDistance,
                    RaycastHit& hit);

    // character mover
    struct SweepHit {
        float fraction = 1;
        Vector3 point, normal;
        Collider* collider = nullptr;
    };
    bool SweepCharacter(ColliderProxy& p, Vector3 from, Vector3 to, SweepHit& hit);
    Vector3 Depenetrate(ColliderProxy& p, Vector3 center);
    void PlaceStandalone(ColliderProxy& p, const btTransform& pose);

    TriangleSoup CollectStaticGeometry(int layerMask);
};

}  // namespace phys
