// The Bullet world of one engine world: its making and unmaking. Registration, shapes, sync,
// stepping, contacts, filtering and navigation geometry each have their own PhysicsX.cpp.
#include "platform/physics/PhysicsImpl.h"

#include <cmath>

#include "platform/engine/World.h"

namespace phys {

// Builds the Bullet world with its gravity, combine rules, pair filter and layer tables, and takes
// it apart again. The filter sends each candidate pair back to ShouldPair through a reference, so
// it must not outlive the PhysicsImpl that owns it. The destructor removes objects from the world
// before it frees them, because Bullet keeps plain pointers to them.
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
    // Friction of 0.2 and 0.8 gives 0.5, where Bullet's own rule would multiply them to 0.16.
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

}  // namespace

PhysicsImpl::PhysicsImpl(eng::World& w) : world(w) {
    // These two are Bullet globals shared by all worlds in the process. Each constructor stores
    // the same functions, so a further world changes nothing.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    dynamics->setGravity(ToBt(gravity));
    // Bullet then refreshes bounds only for active objects in a step, so moving an inactive one
    // needs its own bounds update.
    dynamics->setForceUpdateAllAabbs(false);
    filter = std::make_unique<PairFilter>(*this);
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    static constexpr const char* kDefaultNames[32] = {"Default", "TransparentFX", "Ignore Raycast",
                                                      "",        "Water",         "UI"};
    for (int i = 0; i < 32; ++i) {
        // The array entries without an initializer are null, and a std::string must not be built
        // from null.
        layerNames[i] = kDefaultNames[i] ? kDefaultNames[i] : "";
        layerCollides[i] = ~0u;
    }
    stepLength = w.Time().fixedDeltaTime;
}

PhysicsImpl::~PhysicsImpl() {
    for (auto& r : bodies) {
        if (r->inWorld) dynamics->removeRigidBody(r->body.get());
        // The components may outlive this world, so their back pointers are cleared before the
        // proxies go.
        if (r->rb) r->rb->m_proxy = nullptr;
    }
    for (auto& p : colliders) {
        // An object has a broadphase handle only while it is in the world.
        if (p->object && p->object->getBroadphaseHandle()) dynamics->removeCollisionObject(p->object.get());
        if (p->collider) p->collider->m_proxy = nullptr;
    }
    // Bodies go first, since their child lists point at the collider proxies freed next.
    bodies.clear();
    colliders.clear();
}

}  // namespace phys
