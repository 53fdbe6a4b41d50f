/*
 * Drives a bot's animator from its agent's velocity, turns the head toward the target, plays hit
 * reactions and finally hands the body over to physics. Awake() finds the animator and agent and
 * holds the paired bodies kinematic while animation moves them. Ragdolled() sets m_ragdolled,
 * which nothing here clears, and from then on the other callbacks return early.
 */
#include "game/ai/kx_AIAnimation.h"

#include <algorithm>

#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "platform/core/Mathf.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using eng::Vector3;

namespace {
// Parameter ids, hashed once rather than looked up by name for every bot on every frame.
const int kVertical = eng::Animator::StringToHash("Vertical");
const int kHorizontal = eng::Animator::StringToHash("Horizontal");
const int kSpeed = eng::Animator::StringToHash("Speed");
const int kTurn = eng::Animator::StringToHash("Turn");
const int kIsGround = eng::Animator::StringToHash("isGround");
}  // namespace

void kx_AIAnimation::Awake() {
    if (!m_animator) m_animator = GetComponent<eng::Animator>();
    if (!AI) {
        // With a parent present the search for the agent starts there, otherwise at this object.
        eng::Transform* up = transform().parent();
        AI = up ? up->gameObject().GetComponentInParent<kx_AIShooterAgent>()
                : GetComponentInParent<kx_AIShooterAgent>();
    }
    // The two lists are authored side by side; only the pairs both have count.
    size_t n = std::min(mRigidBody.size(), HitBoxes.size());
    for (size_t i = 0; i < n; ++i)
        if (mRigidBody[i]) mRigidBody[i]->isKinematic = true;
    // The ragdoll's boxes touch each other: they never collide among themselves.
    for (size_t i = 0; i < HitBoxes.size(); ++i)
        for (size_t j = i + 1; j < HitBoxes.size(); ++j)
            if (HitBoxes[i] && HitBoxes[j] && HitBoxes[i]->m_Collider && HitBoxes[j]->m_Collider)
                phys::Physics::IgnoreCollision(*HitBoxes[i]->m_Collider, *HitBoxes[j]->m_Collider);
    lastYRotation = transform().eulerAngles().y;
}

void kx_AIAnimation::OnUpdate() {
    if (m_ragdolled) return;
    float dt = static_cast<float>(eng::Time::deltaTime());
    // Without an agent the velocity is zero, so the animator values ease back to standing still.
    velocity = AI ? AI->vel : Vector3::zero;
    // Movement is taken relative to where the bot faces: z feeds the forward parameter and x the
    // sideways one, whatever its heading in the world.
    localVelocity = transform().InverseTransformDirection(velocity);
    localVelocity.y = 0;
    // Covers a share of the remaining gap per frame: at dt 0.02 the factor is 0.2, so going from 0
    // toward 4 gives 0.8 first. This avoids a jump between movement clips.
    vertical = core::Mathf::Lerp(vertical, localVelocity.z, dt * 10);
    horizontal = core::Mathf::Lerp(horizontal, localVelocity.x, dt * 10);
    bool wasParent = parent;
    parent = !parent;
    float yaw = transform().eulerAngles().y;
    if (!wasParent) lastYRotation = yaw;
    turnSpeed = core::Mathf::DeltaAngle(lastYRotation, yaw);
    TurnLerp = core::Mathf::Lerp(TurnLerp, turnSpeed, dt * 7);
    // Not eased, and taken from the full velocity, so up and down motion counts here as well.
    movementSpeed = velocity.magnitude();
    if (!m_animator) return;
    m_animator->SetFloat(kVertical, vertical);
    m_animator->SetFloat(kHorizontal, horizontal);
    m_animator->SetFloat(kSpeed, movementSpeed);
    m_animator->SetFloat(kTurn, TurnLerp);
    m_animator->SetBool(kIsGround, true);
}

void kx_AIAnimation::OnAnimatorIK(int layerIndex) {
    if (!m_animator || !AI || !AI->Target || m_ragdolled) return;
    float dt = static_cast<float>(eng::Time::deltaTime());
    m_animator->SetLookAtWeight(Weight, Body, Head, 1, 0.5f);
    // headTarget persists between calls, so the gaze follows a moving or newly chosen target
    // gradually instead of snapping to it.
    headTarget = Vector3::Slerp(headTarget, AI->Target->position(), dt * 7);
    m_animator->SetLookAtPosition(headTarget);
}

void kx_AIAnimation::OnGetHit() {
    if (!m_animator || m_ragdolled) return;
    int side = world().PresentationRandom().Range(0, 2);
    // Only a draw of 1 picks the right-hand clip.
    m_animator->Play(side == 1 ? "Right Hit" : "Left Hit", 2, 0);
}

void kx_AIAnimation::Ragdolled(Vector3 from) {
    if (m_ragdolled) return;
    m_ragdolled = true;
    // The animator must stop first, or it would go on posing the bones that physics is about to
    // move.
    if (m_animator) m_animator->SetEnabled(false);
    size_t n = std::min(mRigidBody.size(), HitBoxes.size());
    for (size_t i = 0; i < n; ++i) {
        phys::Rigidbody* body = mRigidBody[i].Get();
        if (!body) continue;
        // A kinematic body ignores forces, so this has to precede the push below.
        body->isKinematic = false;
        body->detectCollisions = true;
        // Away from where the fatal hit came from, in world space.
        Vector3 d = body->transform().position() - from;
        // The push grows with distance: a body 2 units from the origin of the hit gets a force of
        // 24, one at 0.5 units gets 6.
        body->AddForceAtPosition(d * 12, body->transform().position());
    }
}

// The strings are the names under which content refers to the type and its fields. AI and the
// animator are not listed, as Awake() looks them up.
void RegisterAIAnimationTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_AIAnimation>("kx_AIAnimation")
        .Field("Weight", &kx_AIAnimation::Weight)
        .Field("Body", &kx_AIAnimation::Body)
        .Field("Head", &kx_AIAnimation::Head)
        .Field("mRigidBody", &kx_AIAnimation::mRigidBody)
        .Field("HitBoxes", &kx_AIAnimation::HitBoxes);
}
