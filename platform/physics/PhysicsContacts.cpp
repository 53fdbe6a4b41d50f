// Trigger overlaps and new collisions from the contact manifolds, and their callbacks.
#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

namespace {

// Turns Bullet's contact manifolds into enter and exit events and hands them to the behaviours on
// the objects concerned. GatherContacts walks the manifolds, compares the overlapping and touching
// pairs it finds with those kept from its previous run, and queues an event for a pair that is new
// or, for triggers, gone. Only then does it swap the new lists in as the kept ones. DispatchEvents
// drains the queue batch by batch, and Deliver looks both colliders up again before it calls a
// hook. The pair lookups are binary searches, so the kept lists must stay sorted by key.
bool KeyThenSeenLess(const PhysicsImpl::TriggerPair& x, const PhysicsImpl::TriggerPair& y) {
    return x.key != y.key ? x.key < y.key : x.seen < y.seen;
}
// Finds the first entry whose key is not below the wanted one, then checks for equality. Only the
// key is compared, so the list must be sorted by key, while the order within equal keys does not
// matter.
bool HasPair(const std::vector<PhysicsImpl::TriggerPair>& sorted, const PhysicsImpl::PairId& key) {
    auto it = std::lower_bound(
        sorted.begin(), sorted.end(), key,
        [](const PhysicsImpl::TriggerPair& p, const PhysicsImpl::PairId& k) { return p.key < k; });
    return it != sorted.end() && it->key == key;
}
bool HasPair(const std::vector<PhysicsImpl::PairId>& sorted, const PhysicsImpl::PairId& key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

}  // namespace

void PhysicsImpl::GatherContacts() {
    std::vector<TriggerPair>& overlaps = overlapScratch;
    std::vector<PairId>& touching = touchingScratch;
    overlaps.clear();
    touching.clear();
    // The entries of fresh are not cleared, only counted as unused, so their point vectors keep
    // their memory for this step.
    freshCount = 0;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // For a rigid body the contact index is the compound child. For a standalone mesh it
            // is a triangle, which ColliderOf ignores.
            Collider* a = ColliderOf(o0, pt.m_index0);
            Collider* b = ColliderOf(o1, pt.m_index1);
            if (!a || !b || a == b) continue;
            auto key = PairKey(*a, *b);
            if (a->isTrigger || b->isTrigger) {
                // The trigger side first, so that callbacks run in a stable order.
                if (pt.getDistance() < 0) {
                    // The position in the list doubles as discovery order. A pair found at 3 and
                    // again at 7 sorts with 3 in front, and that entry survives the removal of
                    // duplicates.
                    const auto seen = static_cast<uint32_t>(overlaps.size());
                    overlaps.push_back(a->isTrigger ? TriggerPair{key, a, b, seen}
                                                    : TriggerPair{key, b, a, seen});
                }
                // A pair with a trigger ends here even when it does not overlap yet, so it never
                // counts as touching or raises a collision.
                continue;
            }
            // Bullet keeps points that are slightly apart. A gap of 0.01 still counts as touching,
            // so a body that lifts by that much raises no second CollisionEnter when it settles.
            if (pt.getDistance() > 0.02f) continue;
            touching.push_back(key);
            // touchingPairs still holds the previous run's pairs here. A pair that was absent for
            // one run is new again when it next touches.
            if (HasPair(touchingPairs, key)) continue;
            // Several manifolds can belong to one pair, with the two sides in either order, so
            // both orders match. Entries from freshCount on are leftovers of earlier steps and
            // stay out of the search.
            auto it = std::find_if(
                fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(freshCount),
                [&](const NewContact& n) { return (n.a == a && n.b == b) || (n.a == b && n.b == a); });
            if (it == fresh.begin() + static_cast<std::ptrdiff_t>(freshCount)) {
                if (freshCount == fresh.size()) fresh.emplace_back();
                it = fresh.begin() + static_cast<std::ptrdiff_t>(freshCount++);
                it->a = a;
                it->b = b;
                it->points.clear();
                it->impulse = {};
            }
            // The entry keeps the order of its first point. Bullet's normal points from the second
            // object to the first, so a point found in the opposite order is negated; otherwise
            // the impulses would cancel instead of adding up.
            bool flipped = it->a != a;
            Vector3 normal = FromBt(pt.m_normalWorldOnB) * (flipped ? -1.0f : 1.0f);
            Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            it->points.push_back({point, normal, pt.getDistance(), it->a, it->b});
            it->impulse += normal * pt.getAppliedImpulse();
        }
    }
    // The first sighting of a pair holds (sorted by key, then by order of discovery; the first of
    // each run of equal keys stays).
    std::sort(overlaps.begin(), overlaps.end(), KeyThenSeenLess);
    overlaps.erase(std::unique(overlaps.begin(), overlaps.end(),
                               [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
                   overlaps.end());
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    // Each new overlap is queued twice with the roles swapped, so that both sides hear of it.
    for (const TriggerPair& p : overlaps) {
        if (HasPair(triggerPairs, p.key)) continue;
        events.push_back({PendingEvent::TriggerEnter, p.a, p.b, {}});
        events.push_back({PendingEvent::TriggerEnter, p.b, p.a, {}});
    }
    for (const TriggerPair& p : triggerPairs) {
        if (HasPair(overlaps, p.key)) continue;
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        // An exit needs both colliders. If one is already gone, the pair is dropped silently when
        // the lists swap below.
        if (!a || !b) continue;
        events.push_back({PendingEvent::TriggerExit, a, b, {}});
        events.push_back({PendingEvent::TriggerExit, b, a, {}});
    }
    // The old list becomes the scratch list and is cleared at the start of the next run.
    triggerPairs.swap(overlaps);
    touchingPairs.swap(touching);
    for (size_t f = 0; f < freshCount; ++f) {
        const NewContact& n = fresh[f];
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? n.a : n.b;
            Collider* other = side == 0 ? n.b : n.a;
            Collision c;
            // A contact list of a collision delivered earlier: new contacts allocate nothing.
            if (!contactLists.empty()) {
                c.contacts = std::move(contactLists.back());
                contactLists.pop_back();
                c.contacts.clear();
            }
            c.collider = other;
            c.rigidbody = other->attachedRigidbody();
            Rigidbody* mine = self->attachedRigidbody();
            // Velocity of the other side as seen from this one, with zero for a side without a
            // body. Falling at (0, -3, 0) onto a static floor gives (0, 3, 0).
            c.relativeVelocity =
                (c.rigidbody ? c.rigidbody->velocity() : Vector3{}) - (mine ? mine->velocity() : Vector3{});
            // The summed impulse is the push on side a, so side b gets its opposite, as do the
            // normals below.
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
    // A callback that gets back here returns at once. What it queued is picked up by the outer
    // loop, so batches never nest.
    if (dispatchDepth > 0) return;
    ++dispatchDepth;
    // Callbacks may queue more events (a collider leaving ends its overlaps): they go to `events`
    // while this batch is delivered, and form the next batch.
    while (!events.empty()) {
        dispatching.clear();
        // Swapping leaves events empty for the callbacks to fill. Adding to the vector being
        // walked could move it and break the loop.
        dispatching.swap(events);
        for (const PendingEvent& e : dispatching) Deliver(e);
        // The lists are taken back only after the whole batch, because the hooks receive the
        // collision by reference. Events without a contact list have no capacity and are skipped.
        for (PendingEvent& e : dispatching)
            if (e.collision.contacts.capacity() > 0) contactLists.push_back(std::move(e.collision.contacts));
    }
    dispatching.clear();
    --dispatchDepth;
}

void PhysicsImpl::Deliver(const PendingEvent& e) {
    Collider* self = e.self.Get();
    Collider* other = e.other.Get();
    if (!self || !other) return;
    // The collider's own object hears it, and the rigid body's object when that is another one.
    eng::GameObject* targets[2] = {&self->gameObject(), nullptr};
    // Without this comparison, a collider on the same object as its body would be reported to that
    // object twice.
    if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->gameObject() != targets[0])
        targets[1] = &rb->gameObject();
    const uint32_t bit = e.kind == PendingEvent::TriggerEnter  ? eng::kHookTriggerEnter
                         : e.kind == PendingEvent::TriggerExit ? eng::kHookTriggerExit
                                                               : eng::kHookCollisionEnter;
    for (eng::GameObject* target : targets) {
        // An object being destroyed or deactivated hears nothing more (its partner still does).
        if (!target || target->IsDestroying() || !target->activeInHierarchy()) continue;
        // Listed first: a callback may add or remove components of the object.
        const size_t first = listeners.size();
        for (auto& c : target->Components())
            if (auto* b = dynamic_cast<eng::Behaviour*>(c.get()); b && (b->HookMask() & bit))
                listeners.emplace_back(b);
        for (size_t i = first; i < listeners.size(); ++i) {
            // Both refs are looked up anew for each listener, since an earlier callback may have
            // destroyed or disabled either side.
            eng::Behaviour* b = listeners[i].Get();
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
        // Cuts the shared list back to its length before this target, so the second target starts
        // without the first one's listeners.
        listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(first), listeners.end());
    }
}

}  // namespace phys
