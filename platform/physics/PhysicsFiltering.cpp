// Which colliders a Bullet object stands for, and which pairs and query hits count.
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

// Decides, from the proxy behind a Bullet object's user pointer, which collider is meant and
// whether a pair or query hit counts. The isRigid flag selects the cast: a standalone object leads
// to one collider, a rigid body to its list of children. ObjectAccepts is the coarse test that
// passes a body if one child qualifies, so query callbacks run Accepts again on the collider that
// ColliderOf names. ShouldPair applies the layer, motion and ignore rules to whole objects.
Collider* PhysicsImpl::ColliderOf(const btCollisionObject* object, int childIndex) const {
    auto* proxy = object ? static_cast<const ObjectProxy*>(object->getUserPointer()) : nullptr;
    if (!proxy) return nullptr;
    if (!proxy->isRigid) return static_cast<const ColliderProxy*>(proxy)->collider;
    auto* r = static_cast<const RigidProxy*>(proxy);
    if (r->children.empty()) return nullptr;
    // Children are kept in compound order, so the index maps directly. An index of -1 or one past
    // the end falls back to the first child.
    if (childIndex >= 0 && childIndex < static_cast<int>(r->children.size()))
        return r->children[static_cast<size_t>(childIndex)]->collider;
    return r->children.front()->collider;
}

bool PhysicsImpl::Accepts(const Collider& c, int layerMask, bool hitTriggers) const {
    if (c.isTrigger && !hitTriggers) return false;
    // Layer 5 passes a mask of 32, since 32 shifted right by 5 leaves the lowest bit set. The cast
    // avoids shifting a negative mask such as -1, and the & 31 keeps the shift in range.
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
    // PairKey puts the lower id first, so the order of the arguments does not matter.
    return ignoredPairs.count(PairKey(a, b)) > 0;
}

namespace {

// One side of a candidate pair, read straight from the proxies: this runs for every broadphase
// pair, so it must not allocate.
struct PairSide {
    bool trigger = false, mover = false, dynamic = false;
    int layer = 0;  // -1: takes part in no pair
    const ColliderProxy* single = nullptr;
    const RigidProxy* body = nullptr;

    explicit PairSide(const ObjectProxy* p) {
        if (p->isRigid) {
            body = static_cast<const RigidProxy*>(p);
            mover = true;
            dynamic = !body->rb->isKinematic;
            // A body pairs by the layer of its own object, not by those of its children.
            layer = body->rb->detectCollisions ? body->rb->gameObject().layer() : -1;
        } else {
            single = static_cast<const ColliderProxy*>(p);
            trigger = single->trigger;
            Rigidbody* rb = single->collider->attachedRigidbody();
            // A character counts as moving without a rigid body; otherwise it would never pair
            // with a static trigger.
            mover = single->character || rb != nullptr;
            layer = rb && !rb->detectCollisions ? -1 : single->collider->gameObject().layer();
        }
    }
    template <typename F>
    bool Any(F&& f) const {
        if (single) return f(*single->collider);
        for (const ColliderProxy* c : body->children)
            if (f(*c->collider)) return true;
        return false;
    }
};

}  // namespace

bool PhysicsImpl::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
    auto* pa = static_cast<const ObjectProxy*>(a->getUserPointer());
    auto* pb = static_cast<const ObjectProxy*>(b->getUserPointer());
    if (!pa || !pb) return false;
    const PairSide sa(pa), sb(pb);
    if (sa.layer < 0 || sb.layer < 0) return false;
    if (!sa.mover && !sb.mover) return false;
    // Without a trigger, at least one side must be a dynamic body. A kinematic body against a wall
    // is dropped, but against a trigger it stays.
    if (!sa.trigger && !sb.trigger && !sa.dynamic && !sb.dynamic) return false;
    if (!LayersCollide(sa.layer, sb.layer)) return false;
    // The nested walk does a set lookup per combination of children until one is ignored, so it is
    // skipped while nothing is ignored.
    if (!ignoredPairs.empty() && sa.Any([&](const Collider& x) {
            return sb.Any([&](const Collider& y) { return PairIgnored(x, y); });
        }))
        return false;
    return true;
}

}  // namespace phys
