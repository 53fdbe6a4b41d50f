// Ray, line, sphere-sweep and overlap queries, and the character mover's sweeps.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

namespace {

// Bullet reports the compound child in the triangle index when the part is -1.
int ChildIndexOf(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
    auto* proxy = static_cast<const ObjectProxy*>(object->getUserPointer());
    // The -1 makes ColliderOf fall back to the first child, and for standalone objects the index
    // is not used.
    if (!proxy || !proxy->isRigid || !info) return -1;
    return info->m_triangleIndex;
}

int TriangleIndexOf(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
    auto* proxy = static_cast<const ObjectProxy*>(object->getUserPointer());
    // On a rigid body this number is a child index, so -1 is returned rather than passing it off
    // as a triangle.
    if (!proxy || proxy->isRigid || !info) return -1;
    return info->m_triangleIndex;
}

// Serves both ray modes. Bullet asks needsCollision per object and then reports each hit to
// addSingleResult. With m_all set, the nearest hit of each collider gathers in hits; otherwise
// closest keeps a single one.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(const PhysicsImpl& impl, btVector3 from, btVector3 to, int mask, bool triggers, bool all)
        : m_impl(impl), m_from(from), m_to(to), m_mask(mask), m_triggers(triggers), m_all(all) {
        // The default sub-simplex cast is approximate: a ray grazing a thin, wide box just past its edge
        // comes back as a hit. The GJK cast is exact, so a collider tested alone agrees with the world.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    // Coarse test per object: a body passes if one child does, so addSingleResult has to check the
    // collider that was really hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return m_impl.ObjectAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), m_mask,
                                    m_triggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* object = r.m_collisionObject;
        Collider* c = m_impl.ColliderOf(object, ChildIndexOf(object, r.m_localShapeInfo));
        // Returning the fraction unchanged leaves the ray at its present length, so colliders
        // behind a rejected one can still be found.
        if (!c || !m_impl.Accepts(*c, m_mask, m_triggers)) return m_closestHitFraction;
        // A query that starts inside a collider does not hit it.
        if (c->ContainsPoint(FromBt(m_from))) return m_closestHitFraction;
        // A normal in the object's own space is turned by the rotation only, since a direction
        // must not be moved by the position.
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.collider = c;
        hit.point = FromBt(m_from.lerp(m_to, r.m_hitFraction));
        hit.normal = FromBt(normal.safeNormalize());
        // The fraction runs from 0 to 1 along the ray: 0.25 of a ray of length 100 is a distance
        // of 25.
        hit.distance = static_cast<float>((m_to - m_from).length() * r.m_hitFraction);
        hit.triangleIndex = TriangleIndexOf(object, r.m_localShapeInfo);
        if (m_all) {
            // A ray can cross several triangles of one mesh, so a collider keeps one entry,
            // replaced when a nearer hit arrives.
            auto it =
                std::find_if(hits.begin(), hits.end(), [&](const RaycastHit& h) { return h.collider == c; });
            if (it == hits.end())
                hits.push_back(hit);
            else if (hit.distance < it->distance)
                *it = hit;
            m_collisionObject = object;
            return m_closestHitFraction;  // keep the full ray
        }
        if (r.m_hitFraction <= m_closestHitFraction) {
            // Shortening the ray here lets Bullet skip whatever lies farther away.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = object;
            closest = hit;
        }
        return m_closestHitFraction;
    }

    const PhysicsImpl& m_impl;
    btVector3 m_from, m_to;
    int m_mask;
    bool m_triggers, m_all;
    RaycastHit closest;
    std::vector<RaycastHit> hits;
};

// Serves two kinds of sweep. With m_self set it moves a character and applies layer and ignore
// rules; without it, it is a plain sphere query that honours the mask and the trigger flag.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsImpl& impl, int mask, bool triggers, const Collider* self, btVector3 motion)
        : m_impl(impl), m_mask(mask), m_triggers(triggers), m_self(self), m_motion(motion) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The mover's own object stands at the start of the sweep and would otherwise block it at
        // once.
        if (m_self && m_self->Proxy() && m_self->Proxy()->object.get() == object) return false;
        if (!m_impl.ObjectAccepts(object, m_mask, m_triggers)) return false;
        // A query sphere that starts inside a collider never hits it: skip it before the costly
        // penetration test of the sweep.
        if (!m_self && m_hasOrigin) {
            auto* p = static_cast<const ObjectProxy*>(object->getUserPointer());
            // Only a standalone collider can be ruled out here. A rigid body may have other
            // children that the sphere does not start in, so it goes on to the sweep.
            if (!p->isRigid) return !static_cast<const ColliderProxy*>(p)->collider->ContainsPoint(m_origin);
        }
        return true;
    }

    Vector3 m_origin;
    // SphereCast sets this together with m_origin. While it is false, m_origin is not read.
    bool m_hasOrigin = false;

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* object = r.m_hitCollisionObject;
        Collider* c = m_impl.ColliderOf(object, ChildIndexOf(object, r.m_localShapeInfo));
        if (!c || c == m_self || !m_impl.Accepts(*c, m_mask, m_triggers)) return m_closestHitFraction;
        if (m_self) {
            // The mover collides only with what its layer and pair settings allow, and never with triggers.
            if (c->isTrigger ||
                !m_impl.LayersCollide(m_self->gameObject().layer(), c->gameObject().layer()) ||
                m_impl.PairIgnored(*m_self, *c))
                return m_closestHitFraction;
        }
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        normal.safeNormalize();
        // Overlapping at the start: not a hit (and a mover may leave it).
        if (r.m_hitFraction <= btScalar(1e-6) && !m_self) return m_closestHitFraction;
        // Surfaces the motion leaves or grazes do not stop it.
        if (m_self && normal.dot(m_motion) >= -btScalar(1e-6)) return m_closestHitFraction;
        // The comparison is strict, so of two hits at the same fraction the first one reported
        // stays.
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_hitCollisionObject = object;
            collider = c;
            point = r.m_hitPointLocal;
            hitNormal = normal;
        }
        return m_closestHitFraction;
    }

    const PhysicsImpl& m_impl;
    int m_mask;
    bool m_triggers;
    const Collider* m_self;
    btVector3 m_motion;
    const btCollisionObject* m_hitCollisionObject = nullptr;
    Collider* collider = nullptr;
    btVector3 point{0, 0, 0}, hitNormal{0, 1, 0};
};

// Lists the colliders that touch a probe object and, when m_self is set, also works out the push
// that frees the mover from its deepest contact. OverlapSphere uses the list, Depenetrate the
// push.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsImpl& impl, const btCollisionObject* probe, int mask, bool triggers,
                    const Collider* self)
        : m_impl(impl), m_probe(probe), m_mask(mask), m_triggers(triggers), m_self(self) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == m_probe) return false;
        // The mover's real object overlaps the probe, which has the same shape, and would give a
        // false push.
        if (m_self && m_self->Proxy() && m_self->Proxy()->object.get() == object) return false;
        return m_impl.ObjectAccepts(object, m_mask, m_triggers);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet may report the probe on either side, so the collider, its child index and the
        // sign of the normal are all taken relative to it.
        bool probeIsFirst = w0->getCollisionObject() == m_probe;
        const btCollisionObject* other = probeIsFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        int index = probeIsFirst ? index1 : index0;
        Collider* c = m_impl.ColliderOf(other, index);
        if (!c || c == m_self || !m_impl.Accepts(*c, m_mask, m_triggers)) return 0;
        // Bullet also reports points that are still apart. A gap of up to 0.0001 counts as an
        // overlap.
        if (cp.getDistance() > btScalar(1e-4)) return 0;
        if (m_self) {
            if (c->isTrigger ||
                !m_impl.LayersCollide(m_self->gameObject().layer(), c->gameObject().layer()) ||
                m_impl.PairIgnored(*m_self, *c))
                return 0;
            // Push the probe out along the normal (which points from the second object to the first).
            // Only the deepest contact counts per pass, so that several points of one face do not add up.
            btVector3 n = probeIsFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            // deepest starts at 0, so only real penetration yields a push. A distance of -0.1 with
            // normal (0, 1, 0) gives a push of (0, 0.1, 0).
            if (cp.getDistance() < deepest) {
                deepest = cp.getDistance();
                push = n * -cp.getDistance();
            }
        }
        // Several contact points can name the same collider, which is listed once.
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }

    const PhysicsImpl& m_impl;
    const btCollisionObject* m_probe;
    int m_mask;
    bool m_triggers;
    const Collider* m_self;
    std::vector<Collider*> found;
    btVector3 push{0, 0, 0};
    btScalar deepest = 0;
};

}  // namespace

// Either fills all with one hit per collider, nearest first, or stores the closest hit in hit.
// When all is given, hit is left untouched; hit may be null if only the answer matters.
bool PhysicsImpl::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int mask, bool triggers,
                          RaycastHit* hit, std::vector<RaycastHit>* all) {
    EnsureSynced();
    Vector3 dir = direction.normalized();
    // A direction without length has nowhere to go, and a ray of zero or negative length hits
    // nothing.
    if (dir.sqrMagnitude() == 0 || maxDistance <= 0) return false;
    // Far enough for any map, short enough for Bullet's fixed-point ray walk.
    float length = std::min(maxDistance, 1e6f);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback cb(*this, from, to, mask, triggers, all != nullptr);
    dynamics->rayTest(from, to, cb);
    if (all) {
        std::sort(cb.hits.begin(), cb.hits.end(),
                  [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        *all = std::move(cb.hits);
        return !all->empty();
    }
    if (!cb.closest.collider) return false;
    if (hit) *hit = cb.closest;
    return true;
}

// Tests a ray against one collider by putting its shape on a temporary object outside the world.
// It uses the same callback as Raycast, so starting inside the collider is again no hit.
bool PhysicsImpl::RaycastOne(const ColliderProxy& p, Vector3 origin, Vector3 direction, float maxDistance,
                             RaycastHit& hit) {
    EnsureSynced();
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || maxDistance <= 0) return false;
    float length = std::min(maxDistance, 1e6f);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    // The caller has already chosen the collider, so all layers and triggers are let through. A
    // body with detectCollisions off still rejects the hit, because Accepts checks that as well.
    RayCallback cb(*this, from, to, kAllLayers, true, false);
    btCollisionObject probe;
    probe.setCollisionShape(p.shape.get());
    probe.setWorldTransform(WorldPose(p));
    // ColliderOf reads this pointer to name the collider. It points at the collider's own proxy,
    // so a child of a compound resolves to itself without an index.
    probe.setUserPointer(const_cast<ColliderProxy*>(&p));
    btCollisionObjectWrapper wrapper(nullptr, p.shape.get(), &probe, probe.getWorldTransform(), -1, -1);
    btCollisionWorld::rayTestSingleInternal(fromT, toT, &wrapper, cb);
    if (!cb.closest.collider) return false;
    hit = cb.closest;
    return true;
}

bool PhysicsImpl::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int mask,
                             bool triggers, RaycastHit& hit) {
    EnsureSynced();
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || maxDistance <= 0 || radius <= 0) return false;
    float length = std::min(maxDistance, 1e6f);
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
    SweepCallback cb(*this, mask, triggers, nullptr, ToBt(dir));
    // Lets the callback skip standalone colliders that contain the starting centre.
    cb.m_origin = origin;
    cb.m_hasOrigin = true;
    dynamics->convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.collider) return false;
    // Clears leftovers from an earlier query, since the sweep does not fill every field.
    hit = {};
    hit.collider = cb.collider;
    hit.normal = FromBt(cb.hitNormal);
    hit.point = FromBt(cb.point);
    // This is how far the sphere's centre travels, not the distance from origin to the contact
    // point. A length of 10 and a fraction of 0.3 give 3.
    hit.distance = length * cb.m_closestHitFraction;
    return true;
}

std::vector<Collider*> PhysicsImpl::OverlapSphere(Vector3 position, float radius, int mask, bool triggers) {
    EnsureSynced();
    // A zero or negative radius becomes a tiny sphere, so the query then acts almost like a point
    // test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
    OverlapCallback cb(*this, &probe, mask, triggers, nullptr);
    dynamics->contactTest(&probe, cb);
    // The colliders come in the order Bullet reported them, not by distance.
    return cb.found;
}

// Sweeps the mover's shape from one position to the other and reports the first surface that stops
// it. It returns false and leaves hit untouched when the way is free. It does not sync, so it sees
// the poses last pushed into Bullet.
bool PhysicsImpl::SweepCharacter(ColliderProxy& p, Vector3 from, Vector3 to, SweepHit& hit) {
    btVector3 motion = ToBt(to - from);
    // The length is squared, so moves shorter than 0.000001 are treated as standing still.
    if (motion.length2() < btScalar(1e-12)) return false;
    // Bullet can sweep only convex shapes, so p must not hold a triangle mesh. Both transforms
    // have no rotation, which keeps the shape upright.
    auto* shape = static_cast<btConvexShape*>(p.shape.get());
    btTransform a(btQuaternion::getIdentity(), ToBt(from)), b(btQuaternion::getIdentity(), ToBt(to));
    // All layers are allowed in the mask, because the callback applies the mover's own layer and
    // ignored pairs.
    SweepCallback cb(*this, kAllLayers, false, p.collider, motion);
    dynamics->convexSweepTest(shape, a, b, cb, 0);
    if (!cb.collider) return false;
    // The share of the move that is free: 0.5 on a move of length 2 means one unit.
    hit.fraction = cb.m_closestHitFraction;
    hit.point = FromBt(cb.point);
    hit.normal = FromBt(cb.hitNormal);
    hit.collider = cb.collider;
    return true;
}

// Moves a copy of the mover's position out of what it overlaps and returns it. The mover's own
// object stays where it is, so the caller has to apply the result.
Vector3 PhysicsImpl::Depenetrate(ColliderProxy& p, Vector3 center) {
    btCollisionObject probe;
    probe.setCollisionShape(p.shape.get());
    // Each pass resolves only the deepest contact, so a corner between two walls can take one pass
    // per wall. After four passes the position reached so far is returned, even if some overlap
    // remains.
    for (int iteration = 0; iteration < 4; ++iteration) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
        // A new callback per pass starts with no push and no depth, so the previous contact does
        // not carry over.
        OverlapCallback cb(*this, &probe, kAllLayers, false, p.collider);
        dynamics->contactTest(&probe, cb);
        // Compares a squared length, so a push below 0.0001 ends the loop, as does no push at all.
        if (cb.push.length2() < btScalar(1e-8)) break;
        center += FromBt(cb.push);
    }
    return center;
}

}  // namespace phys
