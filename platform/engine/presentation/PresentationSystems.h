#pragma once
// The frame-loop side of the presentation components: the AnimationSystem advances animators (with
// their clip events and IK pass) and clip players in the animation phase; the PresentationSystem
// advances sounds, particles and trails. InstallPresentation adds both to a world; do it when the
// world is made. A component that wakes in a world without them adds them itself.
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/World.h"

namespace eng {

class Animator;
class Animation;
class AudioSource;
class ParticleSystem;
class TrailRenderer;
class Camera;

void InstallPresentation(World& world);

// Every presentation component of a world, registered when it wakes; dead ones are dropped.
struct PresentationObjects {
    std::vector<Ref<Animator>> animators;
    std::vector<Ref<Animation>> animations;
    std::vector<Ref<AudioSource>> audioSources;
    std::vector<Ref<ParticleSystem>> particles;
    std::vector<Ref<TrailRenderer>> trails;
    std::vector<Ref<Camera>> cameras;
    static PresentationObjects& Of(World& world);
    // Registers a waking component (and installs the systems that drive it).
    template <typename T>
    static void Join(T& component, std::vector<Ref<T>>& list) {
        InstallPresentation(component.world());
        list.emplace_back(&component);
    }
};

class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : m_world(world) {}
    void OnAnimate(double dt) override;

private:
    World& m_world;
};

class PresentationSystem final : public WorldSystem {
public:
    explicit PresentationSystem(World& world) : m_world(world) {}
    void OnAnimate(double dt) override;

private:
    World& m_world;
};

}  // namespace eng
