#pragma once
// The navigation mesh of one engine world, baked from the scene's static colliders when a scene
// loads (or on first use), cached on disk by a hash of the geometry and the settings.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/World.h"
#include "platform/nav/NavMesh.h"

namespace nav {

class NavMeshAgent;
struct NavImpl;
struct NavMeshLinkData;

class NavWorld final : public eng::WorldSystem {
public:
    explicit NavWorld(eng::World& world);
    ~NavWorld() override;

    static NavWorld& Of(eng::World& world);
    static NavWorld& Current() { return Of(eng::World::Current()); }

    const NavMeshBuildSettings& Settings() const;
    void SetSettings(const NavMeshBuildSettings& settings);  // takes effect at the next bake

    // Bakes now (from the cache when it matches); false when there is no walkable geometry.
    bool Bake();
    bool EnsureBaked();
    bool HasMesh() const;
    bool LastBakeFromCache() const;
    std::filesystem::path CacheFile() const;

    bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
    bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
    bool RandomPointNear(Vector3 center, float radius, Vector3& result, int areaMask);
    // The height of the mesh under a point (false off the mesh).
    bool HeightAt(Vector3 point, float& height);

    // Off-mesh links added by code (the scene's NavMeshLink components join them); they last until
    // the scene unloads. Adding or removing one rebakes the mesh at its next use.
    int AddLink(const NavMeshLinkData& link);
    bool RemoveLink(int id);
    // Every link the next bake takes: enabled NavMeshLink components, then those added by code.
    std::vector<NavMeshLinkData> Links() const;
    void LinksChanged();

    void Add(NavMeshAgent& agent);
    void Remove(NavMeshAgent& agent);

    void OnSceneLoaded(const std::string& sceneName) override;
    void OnSceneUnloading() override;
    void OnAfterUpdate() override;

private:
    std::unique_ptr<NavImpl> m_impl;
};

}  // namespace nav
