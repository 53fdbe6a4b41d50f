/*
 * Turns a body's velocity, grounded flag and states, which this code only reads, into animator
 * parameters and step sounds. Awake fills in missing references and, if the game data asks for it,
 * prepares an audio source for steps. Each Update moves the velocity into body space, smooths it,
 * writes the parameters and then runs FootSteps, which relies on the movementSpeed just computed.
 * Fire, hit and weapon-type calls go straight to the animator and do nothing without one.
 */
#include "game/body/kx_PlayerAnimations.h"

#include "platform/core/Mathf.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using core::Mathf;

namespace {
// Hashed once so that the per-frame writes need no string lookup; the names must match the
// animator's parameters.
const int kVertical = eng::Animator::StringToHash("Vertical");
const int kHorizontal = eng::Animator::StringToHash("Horizontal");
const int kSpeed = eng::Animator::StringToHash("Speed");
const int kTurn = eng::Animator::StringToHash("Turn");
const int kIsGround = eng::Animator::StringToHash("isGround");
const int kUpperState = eng::Animator::StringToHash("UpperState");
}  // namespace

void kx_PlayerAnimations::Awake() {
    if (!m_animator) m_animator = eng::Ref<eng::Animator>(GetComponentInChildren<eng::Animator>(true));
    if (!PlayerRoot) PlayerRoot = eng::Ref<eng::Transform>(&transform().root());
    const kx_GameData* data = kx_GameData::Instance();
    useFootSteps = data && data->CalculateNetworkFootSteps;
    if (!useFootSteps) return;
    // Taking the controller's intervals keeps the step rhythm in line with the body's own
    // settings; without a controller this component's values stay.
    if (auto* controller =
            transform().root().gameObject().GetComponentInChildren<kx_FirstPersonController>(true)) {
        m_StepInterval = controller->m_StepInterval;
        m_RunStepInterval = controller->m_RunStepInterval;
    }
    auto& source = gameObject().AddComponent<eng::AudioSource>();
    source.playOnAwake = false;
    source.spatialBlend = 1;
    source.maxDistance = 15;
    StepSource = eng::Ref<eng::AudioSource>(&source);
}

void kx_PlayerAnimations::Update() {
    if (!m_Update) return;
    eng::Animator* animator = m_animator.Get();
    eng::Transform* root = PlayerRoot.Get();
    const float dt = static_cast<float>(eng::Time::deltaTime());
    // A frame without elapsed time is skipped whole, so it does not flip `parent` either.
    if (!animator || !root || dt <= 0) return;
    localVelocity = root->InverseTransformDirection(velocity);
    localVelocity.y = 0;
    // Each frame closes dt * 10 of the remaining gap: at 0.02 s that is a fifth, so from 0 towards
    // 5 the first value is 1.
    vertical = Mathf::Lerp(vertical, localVelocity.z, dt * 10);
    horizontal = Mathf::Lerp(horizontal, localVelocity.x, dt * 10);
    parent = !parent;
    const float yaw = root->eulerAngles().y;
    if (!parent) lastYRotation = yaw;  // the turn reads 0 on these frames
    // On the other frames this is the yaw change in degrees since the frame before, taken the
    // short way round: from 350 to 10 gives 20, not -340.
    turnSpeed = Mathf::DeltaAngle(lastYRotation, yaw);
    TurnLerp = Mathf::Lerp(TurnLerp, turnSpeed, dt * 7);
    movementSpeed = velocity.magnitude();
    animator->SetFloat(kVertical, vertical);
    animator->SetFloat(kHorizontal, horizontal);
    animator->SetFloat(kSpeed, movementSpeed);
    animator->SetFloat(kTurn, TurnLerp);
    animator->SetBool(kIsGround, grounded);
    const int upper = static_cast<int>(FPState);
    // State 9 is sent as 1, so the animator does not tell the two apart.
    animator->SetInteger(kUpperState, upper == 9 ? 1 : upper);
    if (useFootSteps) FootSteps();
}

void kx_PlayerAnimations::FootSteps() {
    // At a speed of 1 or less no step sounds and the cycle stands still.
    if (velocity.sqrMagnitude() <= 1) return;
    const float f = state == static_cast<int>(PlayerState::Walking) ? 0.33f : 0.38f;
    // movementSpeed equals the velocity's magnitude here, so walking at 4.5 adds 4.5 * 1.33, about
    // 5.99, times the fixed step per call.
    m_StepCycle +=
        static_cast<float>(eng::Time::fixedDeltaTime()) * (velocity.magnitude() + f * movementSpeed);
    if (m_StepCycle <= m_NextStep) return;
    // The next step is scheduled before the ground check, so steps falling due in the air are
    // dropped silently instead of piling up for the landing.
    m_NextStep =
        m_StepCycle + (state == static_cast<int>(PlayerState::Running) ? m_RunStepInterval : m_StepInterval);
    const bool climbing = state == static_cast<int>(PlayerState::Climbing);
    // A climber counts as having footing even when not grounded.
    if (!climbing && !grounded) return;
    eng::AudioSource* source = StepSource.Get();
    if (!source) return;
    std::vector<eng::AudioClip>* list = &FootStepLibrary.m_FootstepSounds;
    if (climbing) {
        list = &FootStepLibrary.MetalStepSounds;
    } else {
        // The ground's tag picks the sound list; a miss within 10 units or another tag keeps the
        // ordinary footsteps.
        phys::RaycastHit hit;
        if (phys::Physics::Raycast(transform().position(), eng::Vector3::down, hit, 10) && hit.collider) {
            const std::string& tag = hit.collider->gameObject().tag();
            if (tag == "Water") list = &FootStepLibrary.WatertepSounds;
            if (tag == "Metal") list = &FootStepLibrary.MetalStepSounds;
        }
    }
    // The list is passed by reference because the call reorders it, which is how it remembers the
    // last clip.
    PlayStepFrom(*list, *source);
}

void kx_PlayerAnimations::PlayFireAnimation(GunType type) {
    eng::Animator* animator = m_animator.Get();
    if (!animator) return;
    switch (type) {
        case GunType::Machinegun:
            animator->Play("RifleFire", 1, 0);
            break;
        case GunType::Pistol:
            animator->Play("PistolFire", 1, 0);
            break;
        case GunType::Knife:
            animator->Play("FireKnife", 1, 0);
            break;
        default:
            break;
    }
}

// Hit reactions play on layer 2, apart from the fire animations on layer 1.
void kx_PlayerAnimations::OnGetHit() {
    eng::Animator* animator = m_animator.Get();
    if (!animator) return;
    const bool right = eng::World::Current().PresentationRandom().Range(0, 2) == 0;
    animator->Play(right ? "Right Hit" : "Left Hit", 2, 0);
}

void kx_PlayerAnimations::HitPlayer() {
    eng::Animator* animator = m_animator.Get();
    if (!animator) return;
    // Alternates between the two variants on successive hits; the variant is set before the
    // trigger so that the transition finds the new value.
    HitType = !HitType;
    animator->SetInteger("HitType", HitType ? 1 : 0);
    animator->SetTrigger("Hit");
}

void kx_PlayerAnimations::SetWeaponType(int type) {
    if (eng::Animator* animator = m_animator.Get()) animator->SetInteger("GunType", type);
}
