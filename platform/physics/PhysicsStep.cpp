// One physics step: sync, integrate, write poses back, gather contacts, dispatch callbacks.
#include <algorithm>

#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

// Advances the simulation by one step of dt. Sync must come first so that Bullet sees the game's
// edits, and WriteBack afterwards copies the results to the Transforms. Callbacks run last, so
// they see the new poses, and a transform they change is noticed by the next sync.
void PhysicsImpl::Step(double dt) {
    // Set before Sync, because ApplyBodySettings converts drag into damping with it.
    stepLength = dt;
    Sync();
    // Bodies without colliders are not in the collision world; integrate them here.
    for (auto& r : bodies) {
        if (r->inWorld || r->rb->isKinematic || !r->children.empty()) continue;
        Rigidbody& rb = *r->rb;
        Vector3 v = rb.velocity();
        if (rb.useGravity) v += gravity * static_cast<float>(dt);
        // With drag 2 and dt 0.02, a speed of 5.2 becomes 5.2 / 1.04 = 5. The position below uses
        // this new velocity.
        v *= 1.0f / (1.0f + static_cast<float>(dt) * std::max(0.0f, rb.drag));
        rb.SetSimulatedState(v, rb.angularVelocity());
        Vector3 pos = rb.transform().position() + v * static_cast<float>(dt);
        rb.transform().SetPosition(pos);
        r->lastPosition = rb.transform().position();
    }
    // Zero substeps makes Bullet take a single step of exactly dt.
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
            // A spin of 14 with a limit of 7 is halved, keeping its axis; a limit of 0 or less
            // means no cap.
            w *= rb.maxAngularVelocity / w.length();
            body.setAngularVelocity(w);
        }
        rb.SetSimulatedState(FromBt(body.getLinearVelocity()), FromBt(w));
        if (rb.isKinematic) continue;
        const btTransform& pose = body.getWorldTransform();
        Vector3 position = FromBt(pose.getOrigin());
        Quaternion rotation = FromBt(pose.getRotation());
        // The Transform keeps its last pose when Bullet's result is not finite.
        if (!IsFinite(position) || !IsFinite(rotation)) continue;
        rb.transform().SetPositionAndRotation(position, rotation);
        // Read back from the Transform, so the exact comparison in SyncBody sees no move by game
        // code.
        r->lastPosition = rb.transform().position();
        r->lastRotation = rb.transform().rotation();
    }
}

}  // namespace phys
