// Pushing edited transforms, shapes and rigid-body settings into Bullet.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

namespace {

// Damping per step that matches "velocity / (1 + drag * dt)" at the fixed step.
btScalar DampingFor(float drag, double dt) {
    // No drag means no damping, and the early return also avoids dividing by a zero dt.
    if (drag <= 0 || dt <= 0) return 0;
    // Bullet scales velocity by (1 - damping)^dt, so this undoes that power. Drag 2 at dt 0.02
    // keeps 1.04^-50, about 0.141, giving damping of about 0.859; over one step 0.141^0.02 is 1 /
    // 1.04 again.
    double keep = std::pow(1.0 + dt * drag, -1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

}  // namespace

// Lets callers ask for current state cheaply: the full pass runs when a transform has changed or
// registration has reset syncedVersion.
void PhysicsImpl::EnsureSynced() {
    if (syncedVersion != world.TransformVersion()) Sync();
}

// Standalone colliders go first, then those that switched kind, then the bodies. Bodies come last
// so that compounds changed by a switch are rebuilt in the same pass.
void PhysicsImpl::Sync() {
    std::vector<eng::Ref<Collider>> switched;
    for (auto& p : colliders) {
        if (!p->collider) continue;
        if (p->trigger != p->collider->isTrigger) {
            // Re-registering edits the colliders list, so it has to wait until this loop is done.
            // Refs are kept because exit callbacks sent by Unregister may destroy a collider still
            // waiting here.
            switched.emplace_back(p->collider);
            continue;
        }
        // Owned colliders are handled by SyncBody through the children of their body.
        if (!p->owner) SyncCollider(*p);
    }
    // Switching between trigger and solid changes the kind of object: register it anew.
    for (auto& ref : switched) {
        if (Collider* c = ref.Get()) {
            // Unregister has to run first, since Register returns at once while a proxy is set.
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
    // Bullet's step does not refresh the bounds of resting objects, so a moved one would otherwise
    // be tested at its old place.
    if (p.object->getBroadphaseHandle()) dynamics->updateSingleAabb(p.object.get());
}

void PhysicsImpl::SyncCollider(ColliderProxy& p) {
    Collider& c = *p.collider;
    ShapeKey k = KeyOf(c);
    bool reshaped = !(k == p.key);
    if (reshaped) BuildShape(p);
    if (p.layer != c.gameObject().layer()) {
        p.layer = c.gameObject().layer();
        // Contacts cached under the old layer are dropped so that the pairs are judged again.
        CleanPairs(p.object.get());
    }
    if (p.object) {
        p.object->setFriction(c.friction);
        p.object->setRestitution(c.bounciness);
    }
    btTransform pose = ColliderPose(c);
    if (!IsFinite(FromBt(pose.getOrigin())) || !IsFinite(FromBt(pose.getRotation()))) {
        // The flag limits the log to one entry until the pose is finite again.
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

// Pushes settings into Bullet, comparing most of them with the values cached in r to skip needless
// work. RebuildCompound calls it too, with r.mass at -1 to force the mass step.
void PhysicsImpl::ApplyBodySettings(RigidProxy& r) {
    Rigidbody& rb = *r.rb;
    if (!r.body) return;
    btRigidBody& body = *r.body;
    bool reAdd = false;
    // Bullet treats zero mass as static, so a mass of 0 becomes 1e-7 and the body stays dynamic.
    float mass = std::max(rb.mass, 1e-7f);
    // A NaN or infinite mass falls back to the last applied one, or to 1 if there is none.
    if (!std::isfinite(rb.mass)) mass = r.mass > 0 ? r.mass : 1;
    if (mass != r.mass || rb.isKinematic != r.kinematic) {
        btVector3 inertia(0, 0, 0);
        if (!rb.isKinematic && r.compound && r.compound->getNumChildShapes() > 0) {
            // A compound estimates inertia from its bounding box, so a lone child centered on the
            // body uses its own formula. A sphere of mass 1 and radius 0.5 gets 0.4 * 0.25 = 0.1,
            // where its box would give about 0.167.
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
        // Read after setMassProps, which sets or clears the static flag, so that flag is carried
        // over.
        int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
        if (rb.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        body.setActivationState(rb.isKinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        // setActivationState cannot leave DISABLE_DEACTIVATION, so a body that was kinematic has
        // to be forced back to active.
        if (!rb.isKinematic) body.forceActivationState(ACTIVE_TAG);
        r.kinematic = rb.isKinematic;
        // Bullet derives a kinematic body's velocity from the gap between these two transforms, so
        // the switch must start with none.
        body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    if (rb.drag != r.drag || rb.angularDrag != r.angularDrag) {
        body.setDamping(DampingFor(rb.drag, stepLength), DampingFor(rb.angularDrag, stepLength));
        r.drag = rb.drag, r.angularDrag = rb.angularDrag;
    }
    // Without this flag, adding the body to the world would overwrite its own gravity with the
    // world's.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    r.gravity = rb.useGravity;
    if (rb.constraints != r.constraints) {
        int k = rb.constraints;
        // A factor of 0 blocks an axis: freezing y alone gives (1, 0, 1).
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
    // Bullet sorts bodies into static and non-static when they are added, so a kinematic switch
    // needs a removal and a new add.
    if (reAdd && r.inWorld) {
        RemoveBody(r);
        AddBody(r);
    } else if (reAdd) {
        AddBody(r);
    }
}

// Brings one body up to date in a fixed order: shapes, settings, pose, then queued forces. Later
// steps rely on the Bullet body that RebuildCompound creates.
void PhysicsImpl::SyncBody(RigidProxy& r) {
    Rigidbody& rb = *r.rb;
    for (ColliderProxy* p : r.children) {
        ShapeKey k = KeyOf(*p->collider);
        if (!(k == p->key)) {
            p->key = k;
            // BuildShape also rebuilds the owner's compound, which clears shapeDirty and creates
            // the body if needed.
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
        // Leaving here keeps the pending forces queued for a later sync.
        return;
    }
    r.warnedPose = false;
    btRigidBody& body = *r.body;
    if (rb.isKinematic) {
        // The interpolation transform is left behind on purpose: a move of 0.1 in a step of 0.02
        // then gives the body a velocity of 5 for its contacts.
        body.setWorldTransform(btTransform(ToBt(rotation), ToBt(position)));
        if (r.inWorld) dynamics->updateSingleAabb(&body);
    } else if (position != r.lastPosition || !(rotation == r.lastRotation)) {
        // Moved by game code: a teleport.
        btTransform pose(ToBt(rotation), ToBt(position));
        body.setWorldTransform(pose);
        // Setting both transforms makes this a jump; the velocity is left as it was.
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
        if (r.inWorld) dynamics->updateSingleAabb(&body);
        r.lastPosition = position;
        r.lastRotation = rotation;
    }
    auto& pending = rb.PendingState();
    if (!rb.isKinematic) {
        if (pending.velocityDirty) {
            // Velocity is set before the forces below, which add to it during the step.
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
        // Coming after the wake-ups, a sleep request wins when both are pending.
        if (pending.sleep) body.setActivationState(ISLAND_SLEEPING);
    }
    // Bullet holds applied forces until the step, so a second sync before it would add them twice.
    // For a kinematic body they are discarded unused.
    pending = {};
}

}  // namespace phys
