/*
 * Static entry points that pass scene queries, collision settings and layer lookups to the physics
 * of the current world. A spatial query first has its arguments checked, then its trigger option
 * is resolved to a yes or no by the world's physics, and the search itself runs in PhysicsImpl.
 * Refused arguments are logged and look to the caller like a query that found nothing. No state is
 * kept here, so a result depends on which world is current at the time of the call.
 */
#include "platform/physics/Physics.h"

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/PhysicsWorld.h"

namespace phys {

namespace {

// Looked up on every call and not cached, so queries follow a change of current world.
PhysicsImpl& Impl() {
    return PhysicsWorld::Current().Impl();
}

// The two floats follow different rules: `x` takes a maximum distance, which may be infinite and
// only must not be NaN, while `y` takes a radius, which must be finite. Swapping them at a call
// would refuse the default distance, kInfinity.
bool CheckArgs(const char* query, Vector3 a, Vector3 b, float x = 0, float y = 0) {
    if (IsFinite(a) && IsFinite(b) && !std::isnan(x) && std::isfinite(y)) return true;
    core::LogError(std::string("Physics.") + query + ": the arguments are not finite");
    return false;
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    if (!CheckArgs("Raycast", origin, direction, maxDistance)) return false;
    PhysicsImpl& impl = Impl();
    // The last two arguments choose the kind of answer: a single hit to fill, or, as in
    // RaycastAll, a list with the single hit left null.
    return impl.Raycast(origin, direction, maxDistance, layerMask, impl.HitTriggers(triggers), &hit, nullptr);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    if (!CheckArgs("Raycast", origin, direction, maxDistance)) return false;
    PhysicsImpl& impl = Impl();
    // The caller wants only yes or no, so this hit is filled for the single-hit form and then
    // dropped.
    RaycastHit hit;
    return impl.Raycast(origin, direction, maxDistance, layerMask, impl.HitTriggers(triggers), &hit, nullptr);
}

bool Physics::Raycast(const core::Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // The arguments are checked in the overload this forwards to.
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    // An empty list therefore means either no hit or refused arguments; only the log tells them
    // apart.
    if (!CheckArgs("RaycastAll", origin, direction, maxDistance)) return hits;
    PhysicsImpl& impl = Impl();
    impl.Raycast(origin, direction, maxDistance, layerMask, impl.HitTriggers(triggers), nullptr, &hits);
    return hits;
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    if (!CheckArgs("Linecast", start, end)) return false;
    // The difference goes in as the direction without being normalised, and its length becomes the
    // maximum distance: from (0, 0, 0) to (0, 3, 4) that is direction (0, 3, 4) and distance 5.
    Vector3 d = end - start;
    float length = d.magnitude();
    // Coinciding points give no direction to search along, so the answer is no hit.
    if (length <= 0) return false;
    PhysicsImpl& impl = Impl();
    return impl.Raycast(start, d, length, layerMask, impl.HitTriggers(triggers), &hit, nullptr);
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
    if (!CheckArgs("SphereCast", origin, direction, maxDistance, radius)) return false;
    PhysicsImpl& impl = Impl();
    return impl.SphereCast(origin, radius, direction, maxDistance, layerMask, impl.HitTriggers(triggers),
                           hit);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    // There is one point and no distance, so the position fills both vector slots and 0 the
    // distance slot; the radius must land in the last one.
    if (!CheckArgs("OverlapSphere", position, position, 0, radius)) return {};
    PhysicsImpl& impl = Impl();
    return impl.OverlapSphere(position, radius, layerMask, impl.HitTriggers(triggers));
}

// Gathers the whole overlap list just to see whether it is empty, and a refused argument is logged
// under OverlapSphere. The default layer masks of the two differ, so calls that leave the mask out
// can disagree.
bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    PhysicsWorld::Current().IgnoreCollision(a, b, ignore);
}
bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    return PhysicsWorld::Current().GetIgnoreCollision(a, b);
}
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::Current().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    return PhysicsWorld::Current().GetIgnoreLayerCollision(layer1, layer2);
}
Vector3 Physics::gravity() {
    return PhysicsWorld::Current().gravity();
}
void Physics::SetGravity(Vector3 gravity) {
    PhysicsWorld::Current().SetGravity(gravity);
}
bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Current().queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool value) {
    PhysicsWorld::Current().SetQueriesHitTriggers(value);
}
void Physics::SyncTransforms() {
    PhysicsWorld::Current().SyncTransforms();
}

int LayerMask::NameToLayer(std::string_view name) {
    return PhysicsWorld::Current().LayerIndex(name);
}

std::string LayerMask::LayerToName(int layer) {
    return PhysicsWorld::Current().LayerName(layer);
}

int LayerMask::MaskOf(std::string_view name) {
    int layer = NameToLayer(name);
    // This test must come before the shift, since shifting by a negative count is undefined.
    // Returning 0 lets GetMask keep the bits of the names it does know.
    if (layer < 0) {
        core::LogWarning("LayerMask.GetMask: there is no layer named '" + std::string(name) + "'");
        return 0;
    }
    // One bit per layer: layer 3 gives 8 and layer 8 gives 256, which GetMask combines to 264.
    return 1 << layer;
}

}  // namespace phys
