#include "platform/engine/presentation/PresentationSystems.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/presentation/Animation.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/presentation/Effects.h"

namespace eng {
namespace {

const WorldLocal<PresentationObjects> kObjects;

// Runs `fn` on every live, active and enabled entry; drops dead ones. Entries added while it runs
// wait for the next pass.
template <typename T, typename F>
void ForEachLive(World& world, std::vector<Ref<T>>& list, F&& fn) {
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
    const size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        T* item = list[i].Get();
        if (!item || !item->isActiveAndEnabled()) continue;
        world.Guard("presentation", [&] { fn(*item); });
    }
}

}  // namespace

PresentationObjects& PresentationObjects::Of(World& world) {
    return kObjects.Get(world);
}

void AnimationSystem::OnAnimate(double dt) {
    auto& objects = PresentationObjects::Of(m_world);
    ForEachLive(m_world, objects.animators, [&](Animator& a) {
        a.Advance(static_cast<float>(dt));
        if (!a.isActiveAndEnabled()) return;
        for (int layer = 0; layer < a.layerCount(); ++layer) {
            if (!a.LayerHasIKPass(layer)) continue;
            a.CountIKPass();
            // By index: a hook may add components to the object.
            const auto& components = a.gameObject().Components();
            for (size_t i = 0; i < components.size(); ++i) {
                auto* b = dynamic_cast<Behaviour*>(components[i].get());
                if (b && (b->HookMask() & kHookAnimatorIK) && b->isActiveAndEnabled())
                    m_world.Guard("OnAnimatorIK", [&] { b->OnAnimatorIK(layer); });
            }
        }
    });
    ForEachLive(m_world, objects.animations, [&](Animation& a) { a.Advance(dt); });
}

void PresentationSystem::OnAnimate(double dt) {
    auto& objects = PresentationObjects::Of(m_world);
    WorldScope scope(m_world);
    // Sound runs on the real clock, so slow motion does not stretch it; a paused listener stops it.
    if (!AudioListener::pause()) {
        const double audioDt = m_world.Time().unscaledDeltaTime;
        ForEachLive(m_world, objects.audioSources, [&](AudioSource& s) { s.Advance(audioDt); });
    }
    ForEachLive(m_world, objects.particles, [&](ParticleSystem& p) { p.Advance(dt); });
    const double now = m_world.Time().time;
    ForEachLive(m_world, objects.trails, [&](TrailRenderer& t) { t.Advance(now); });
}

void InstallPresentation(World& world) {
    world.GetOrAddSystem<AnimationSystem>(world);
    world.GetOrAddSystem<PresentationSystem>(world);
}

}  // namespace eng
