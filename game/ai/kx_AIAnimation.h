#pragma once
// A bot model's animation: locomotion parameters from the navigation velocity and turning, the
// head's look-at on the target, the hit flinch, and the ragdoll on death.
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"

namespace eng {
class Animator;
}
namespace phys {
class Rigidbody;
}
class kx_AIHitBox;
class kx_AIShooterAgent;

class kx_AIAnimation : public kx_GameBehaviour {
public:
    float Weight = 0.8f;
    float Body = 0.9f;
    float Head = 1;
    std::vector<eng::Ref<phys::Rigidbody>> mRigidBody;
    std::vector<eng::Ref<kx_AIHitBox>> HitBoxes;
    eng::Ref<eng::Animator> m_animator;
    eng::Vector3 localVelocity;
    float vertical = 0, horizontal = 0;
    float turnSpeed = 0;
    bool parent = false;
    eng::Vector3 velocity;
    float lastYRotation = 0;
    float TurnLerp = 0;
    float movementSpeed = 0;
    eng::Ref<kx_AIShooterAgent> AI;
    eng::Vector3 headTarget;

    bool isRagdolled() const { return m_ragdolled; }

    void Awake() override;
    void OnUpdate() override;
    void OnAnimatorIK(int layerIndex) override;
    void OnGetHit();
    void Ragdolled(eng::Vector3 from);

private:
    bool m_ragdolled = false;
};

void RegisterAIAnimationTypes(eng::ComponentRegistry& registry);
