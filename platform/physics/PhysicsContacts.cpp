// Trigger overlaps and new collisions from the contact manifolds, and their callbacks.
#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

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

}  // namespace phys
