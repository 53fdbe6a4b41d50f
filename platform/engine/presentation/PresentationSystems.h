#pragma once
// The frame-loop side of the presentation components: the AnimationSystem advances animators (with
// their clip events and IK pass) and clip players in the animation phase; the PresentationSystem
// advances sounds, particles and trails. InstallPresentation adds both to a world; do it when the
// world is made (systems must not be added from inside another system's callback).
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

// Every presentation component of a world, registered when it wakes; dead ones are dropped.
struct PresentationObjects {
    std::vector<Ref<Animator>> animators;
    std::vector<Ref<Animation>> animations;
    std::vector<Ref<AudioSource>> audioSources;
    std::vector<Ref<ParticleSystem>> particles;
    std::vector<Ref<TrailRenderer>> trails;
    std::vector<Ref<Camera>> cameras;
    static PresentationObjects& Of(World& world);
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

void InstallPresentation(World& world);

}  // namespace eng
