#pragma once
// The physics of one engine world: a collision and dynamics world stepped at the fixed step.
// Colliders, rigid bodies and character movers register themselves when enabled; game code uses
// the components and phys::Physics, never this class's internals.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/physics/Types.h"

namespace phys {

class CharacterController;
struct PhysicsImpl;

class PhysicsWorld final : public eng::WorldSystem {
public:
    explicit PhysicsWorld(eng::World& world);
    ~PhysicsWorld() override;

    // The physics of `world`, created on first use.
    static PhysicsWorld& Of(eng::World& world);
    static PhysicsWorld& Current() { return Of(eng::World::Current()); }

    Vector3 gravity() const;
    void SetGravity(Vector3 gravity);
    bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool value);

    // Layer names (per world; the defaults name 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
    // 4 "Water" and 5 "UI").
    void SetLayerName(int layer, std::string name);
    const std::string& LayerName(int layer) const;
    int LayerIndex(std::string_view name) const;  // -1 when unknown

    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

    // Pushes moved transforms into the collision world (done before every step and query batch).
    void SyncTransforms();
    // Every enabled, solid collider without a rigid body, in world space.
    TriangleSoup CollectStaticGeometry(int layerMask = kAllLayers);
    size_t ColliderCount() const;

    PhysicsImpl& Impl() { return *m_impl; }

    void OnPhysicsSimulate(double dt) override;

private:
    std::unique_ptr<PhysicsImpl> m_impl;
};

}  // namespace phys
