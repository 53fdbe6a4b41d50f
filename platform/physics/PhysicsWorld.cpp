/*
 * Fronts the simulation state held in PhysicsImpl: gravity, layer names, collision filters, static
 * geometry and the step. The setters for gravity and layers refuse bad input with a log line and
 * leave the state as it was. Changes to gravity or filters are also carried over to the bodies and
 * pairs that already exist.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

PhysicsWorld::PhysicsWorld(eng::World& world) : m_impl(std::make_unique<PhysicsImpl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(eng::World& world) {
    return world.GetOrAddSystem<PhysicsWorld>(world);
}

Vector3 PhysicsWorld::gravity() const {
    return m_impl->gravity;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    if (!IsFinite(gravity)) {
        core::LogError("Physics.gravity must be finite; it stays as it was");
        return;
    }
    m_impl->gravity = gravity;
    m_impl->dynamics->setGravity(ToBt(gravity));
    // Bullet keeps a gravity vector in each body, so the new value is also set on the bodies that
    // use gravity.
    for (auto& r : m_impl->bodies)
        if (r->body && r->rb->useGravity) r->body->setGravity(ToBt(gravity));
}

bool PhysicsWorld::queriesHitTriggers() const {
    return m_impl->queriesHitTriggers;
}
void PhysicsWorld::SetQueriesHitTriggers(bool value) {
    m_impl->queriesHitTriggers = value;
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) {
        core::LogError("A layer must be between 0 and 31, not " + std::to_string(layer));
        return;
    }
    m_impl->layerNames[layer] = std::move(name);
}

const std::string& PhysicsWorld::LayerName(int layer) const {
    static const std::string kNone;
    // Returns a reference, so an out-of-range layer needs a string that outlives the call.
    return layer >= 0 && layer < 32 ? m_impl->layerNames[layer] : kNone;
}

int PhysicsWorld::LayerIndex(std::string_view name) const {
    // An empty name would otherwise match the first unnamed layer. When two layers share a name,
    // the lower index wins.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (m_impl->layerNames[i] == name) return i;
    return -1;
}

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
        core::LogError("IgnoreLayerCollision: layers must be between 0 and 31");
        return;
    }
    // The matrix holds one mask per layer and must stay symmetric, hence the two calls. Ignoring 1
    // and 3 clears bit 3 in row 1 and bit 1 in row 3.
    auto set = [&](int a, int b) {
        if (ignore)
            m_impl->layerCollides[a] &= ~(1u << b);
        else
            m_impl->layerCollides[a] |= 1u << b;
    };
    set(layer1, layer2);
    set(layer2, layer1);
    m_impl->CleanAllPairs();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
    return !m_impl->LayersCollide(layer1, layer2);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    uint64_t x = a.GetInstanceID(), y = b.GetInstanceID();
    // The smaller ID goes first, so either argument order gives one entry: 9 and 4 become (4, 9).
    auto key = x < y ? std::make_pair(x, y) : std::make_pair(y, x);
    if (ignore)
        m_impl->ignoredPairs.insert(key);
    else
        m_impl->ignoredPairs.erase(key);
    for (Collider* c : {&a, &b}) {
        // A collider without a proxy has no collision object to clean. With an owner, the rigid
        // body's object is cleaned as well.
        if (ColliderProxy* p = c->Proxy()) {
            m_impl->CleanPairs(p->object.get());
            if (p->owner) m_impl->CleanPairs(p->owner->body.get());
        }
    }
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return m_impl->PairIgnored(a, b);
}

void PhysicsWorld::SyncTransforms() {
    m_impl->Sync();
}

TriangleSoup PhysicsWorld::CollectStaticGeometry(int layerMask) {
    return m_impl->CollectStaticGeometry(layerMask);
}

size_t PhysicsWorld::ColliderCount() const {
    return m_impl->colliders.size();
}

void PhysicsWorld::OnPhysicsSimulate(double dt) {
    m_impl->Step(dt);
}

}  // namespace phys
