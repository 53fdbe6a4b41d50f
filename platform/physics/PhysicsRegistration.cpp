// Colliders and rigid bodies joining and leaving the collision world; compound bodies.
#include <string>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

// Keeps Bullet's world in step with colliders and rigid bodies as they come and go. A solid
// collider with a registered body becomes a child shape of that body's compound, while triggers,
// character controllers and bodiless colliders get a collision object of their own. OwnerFor makes
// that choice, and the Register and Unregister pairs move proxies between the two states through
// Detach, AddStandalone and RemoveStandalone. Adding a child just sets shapeDirty for the next
// sync, whereas Detach rebuilds at once. The lists colliders and bodies own the proxies; engine
// objects hold raw pointers to them.
RigidProxy* PhysicsImpl::OwnerFor(Collider& c) {
    if (c.isTrigger || dynamic_cast<CharacterController*>(&c)) return nullptr;
    Rigidbody* rb = c.attachedRigidbody();
    return rb && rb->m_proxy ? rb->m_proxy : nullptr;
}

// Builds the shape before an owner is set, so BuildShape has no compound to rebuild here. A
// collider that already has a proxy is left as it is, and a mesh that fails validation is logged
// and gets none.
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
    // Moving the unique_ptr keeps the proxy at its heap address, so p and c.m_proxy stay valid
    // even when the vector grows.
    colliders.push_back(std::move(proxy));
    if (RigidProxy* owner = OwnerFor(c)) {
        p.owner = owner;
        owner->children.push_back(&p);
        owner->shapeDirty = true;
    } else {
        AddStandalone(p);
    }
    // Registration need not change a transform, so this value makes the next EnsureSynced see a
    // mismatch and sync.
    syncedVersion = ~0ull;
}

void PhysicsImpl::Unregister(Collider& c) {
    ColliderProxy* p = c.m_proxy;
    if (!p) return;
    // Exits for every trigger overlap this collider was part of, before it leaves.
    const uint64_t id = c.GetInstanceID();
    std::erase_if(triggerPairs, [&](const TriggerPair& pair) {
        if (pair.key.first != id && pair.key.second != id) return false;
        Collider* self = pair.a.Get();
        Collider* other = pair.b.Get();
        if (self && other) {
            events.push_back({PendingEvent::TriggerExit, self, other, {}});
            events.push_back({PendingEvent::TriggerExit, other, self, {}});
        }
        return true;
    });
    // Solid contacts are dropped without queuing an event, unlike the trigger pairs above.
    std::erase_if(touchingPairs, [&](const auto& k) { return k.first == id || k.second == id; });
    if (p->owner) {
        Detach(*p);
    } else {
        RemoveStandalone(*p);
    }
    c.m_proxy = nullptr;
    p->collider = nullptr;
    std::erase_if(colliders, [&](const std::unique_ptr<ColliderProxy>& q) { return q.get() == p; });
    // With a dispatch already running, the exits stay in the queue instead of starting a nested
    // one.
    if (dispatchDepth == 0) DispatchEvents();
}

void PhysicsImpl::Register(Rigidbody& rb) {
    if (rb.m_proxy) return;
    auto proxy = std::make_unique<RigidProxy>();
    proxy->isRigid = true;
    proxy->rb = &rb;
    // Starting from the current pose keeps the first sync from taking it for a teleport.
    proxy->lastPosition = rb.transform().position();
    proxy->lastRotation = rb.transform().rotation();
    RigidProxy& r = *proxy;
    rb.m_proxy = &r;
    bodies.push_back(std::move(proxy));
    // Adopt the solid colliders below that now belong to this body.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true)) {
        ColliderProxy* p = c->m_proxy;
        // This relies on rb.m_proxy being set above, since OwnerFor reads it. A collider attached
        // to a nested body yields a different owner and is skipped.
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
    // The Bullet body must leave the world first, because erasing the proxy at the end destroys
    // it.
    RemoveBody(*r);
    std::vector<ColliderProxy*> orphans = r->children;
    r->children.clear();
    // Cleared before the loop so that OwnerFor cannot hand the orphans back to this body.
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
    // The cast to the base comes before the conversion to void*, so the pointer can be read back
    // as an ObjectProxy whatever the derived type.
    o.setUserPointer(static_cast<ObjectProxy*>(&p));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.character) flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    // A non-character trigger ends up with static | no response = 1 | 4 = 5: overlaps are still
    // found, but nothing is pushed.
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.forceActivationState(DISABLE_DEACTIVATION);
    o.setFriction(p.collider->friction);
    o.setRestitution(p.collider->bounciness);
    p.pose = ColliderPose(*p.collider);
    o.setWorldTransform(p.pose);
    // A set handle means the object is already in the world and must not be added twice.
    if (!o.getBroadphaseHandle())
        dynamics->addCollisionObject(&o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    // Static objects rest: the step skips their bounds, and moving one updates them explicitly.
    if (!p.character) o.forceActivationState(ISLAND_SLEEPING);
}

// The object itself is kept for AddStandalone to reuse; Bullet clears its broadphase handle on
// removal.
void PhysicsImpl::RemoveStandalone(ColliderProxy& p) {
    if (p.object && p.object->getBroadphaseHandle()) dynamics->removeCollisionObject(p.object.get());
}

// A body without children stays out of the world, and Step moves it by hand.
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

// Builds a fresh compound from the current children, and the Bullet body too on first use. The
// body leaves the world meanwhile, so no cached contacts refer to the old child shapes.
void PhysicsImpl::RebuildCompound(RigidProxy& r) {
    bool wasInWorld = r.inWorld;
    RemoveBody(r);
    Rigidbody& rb = *r.rb;
    btTransform bodyPose(ToBt(rb.transform().rotation()), ToBt(rb.transform().position()));
    btTransform inverse = bodyPose.inverse();
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(r.children.size()));
    float friction = 0, bounce = 0;
    for (ColliderProxy* p : r.children) {
        // Child poses are relative to the body: with no rotation, a body at x = 10 and a collider
        // at x = 12 give a local x of 2.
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
        // The body must point at the new compound before the assignment below frees the old one.
        r.body->setCollisionShape(compound.get());
    }
    r.compound = std::move(compound);
    if (!r.children.empty()) {
        // The body has one surface, so it takes the average: children with friction 0.2 and 0.6
        // give 0.4. The check above avoids dividing by zero.
        r.body->setFriction(friction / static_cast<float>(r.children.size()));
        r.body->setRestitution(bounce / static_cast<float>(r.children.size()));
    }
    r.shapeDirty = false;
    r.mass = -1;  // re-apply mass and inertia for the new shape
    ApplyBodySettings(r);
    // ApplyBodySettings may have added the body already; AddBody then does nothing, as it does for
    // a body without children.
    if (wasInWorld || !r.children.empty()) AddBody(r);
}

// Drops the cached contact algorithms of the object's pairs but keeps the pairs, so Bullet sets
// their contacts up afresh. Objects outside the broadphase are skipped.
void PhysicsImpl::CleanPairs(btCollisionObject* object) {
    if (object && object->getBroadphaseHandle())
        dynamics->getPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(), &dispatcher);
}

void PhysicsImpl::CleanAllPairs() {
    for (auto& p : colliders) CleanPairs(p->object.get());
    for (auto& r : bodies) CleanPairs(r->body.get());
}

}  // namespace phys
