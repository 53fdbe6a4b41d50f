#pragma once
// Drives the animator of a body shown on the other peers from what its stream says: local
// velocity, turn, speed, grounded, the weapon's state and type, fire and hit animations, and the
// remote footsteps when the game computes them.
#include "game/body/PlayerState.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace eng {
class Animator;
class AudioSource;
class Transform;
}  // namespace eng

class kx_PlayerAnimations : public eng::Behaviour {
public:
    bool m_Update = true;
    eng::Ref<eng::Animator> m_animator;
    kx_FootStepsLibrary FootStepLibrary;
    bool grounded = true;
    int state = 0;
    eng::Vector3 velocity;
    eng::Vector3 localVelocity;
    float movementSpeed = 0;
    float lastYRotation = 0;
    PlayerFPState FPState = PlayerFPState::Idle;
    bool HitType = false;
    int cacheWeaponType = static_cast<int>(GunType::Machinegun);
    float vertical = 0, horizontal = 0;
    eng::Ref<eng::Transform> PlayerRoot;
    float turnSpeed = 0, TurnLerp = 0;
    bool parent = false;
    eng::Ref<eng::AudioSource> StepSource;
    float m_StepCycle = 0, m_NextStep = 0, m_StepInterval = 5, m_RunStepInterval = 3;
    bool useFootSteps = false;
    bool isWeaponsBlocked = false;

    void Awake() override;
    void Update() override;

    void PlayFireAnimation(GunType type);
    void OnGetHit();
    void HitPlayer();
    // The animator's "GunType": the weapon's type, or -1 while weapons are blocked.
    void SetWeaponType(int type);

private:
    void FootSteps();
};
