#pragma once
// Cover points: scene markers where bots take cover, registered with the scene's cover manager.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"

namespace eng {
class Transform;
}

class kx_AICovertPointManager;

class kx_AICoverPoint : public eng::Behaviour {
public:
    bool Crouch = false;
    eng::Ref<kx_AICovertPointManager> CoverManager;
    int TryTimes = 0;

    void Awake() override;
    void OnDestroy() override;
};

class kx_AICovertPointManager : public eng::Behaviour {
public:
    float MaxDistance = 50;
    bool ShowGizmos = true;

    // The scene's manager (none when the scene has none).
    static kx_AICovertPointManager* Instance();
    // Every cover point of this world, in the order they woke.
    static std::vector<eng::Ref<kx_AICoverPoint>>& AllCovers();

    // The nearest cover closer than MaxDistance (skipping `skip`); none when there is none.
    kx_AICoverPoint* GetCloseCover(const eng::Transform& target, const kx_AICoverPoint* skip = nullptr) const;
    // The nearest cover at any distance below 100000.
    kx_AICoverPoint* GetCloseCoverForced(const eng::Transform& target) const;
    // A random cover at most `radius` away; when none is that close, a random cover of all.
    kx_AICoverPoint* GetCoverOnRadius(const eng::Transform& target, float radius) const;

    void OnDestroy() override;

private:
    kx_AICoverPoint* Nearest(const eng::Transform& target, float below, const kx_AICoverPoint* skip) const;
};

void RegisterAICoverTypes(eng::ComponentRegistry& registry);
