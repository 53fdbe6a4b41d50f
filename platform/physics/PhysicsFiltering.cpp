// Which colliders a Bullet object stands for, and which pairs and query hits count.
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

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

}  // namespace phys
