#pragma once
// The movement controller of a player body: turns the local player's input into motion of the
// body's capsule (walk, run, crouch, jump, air control, falls with fall damage, the battle-royale
// parachute, ladders, jump pads), plays step and landing sounds and turns body and camera
// (MouseLook). On the bodies of other players it stays inert: their motion comes over the network.
#include <string>
#include <vector>

#include "game/body/MouseLook.h"
#include "game/body/PlayerState.h"
#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Clips.h"
#include "platform/physics/Types.h"

namespace eng {
class AudioSource;
class GameObject;
class Transform;
}  // namespace eng
namespace phys {
class CharacterController;
class Collider;
}  // namespace phys
class kx_Joystick;
class kx_Ladder;
class kx_PlayerSync;

struct kx_FootStepsLibrary {
    std::vector<eng::AudioClip> m_FootstepSounds;
    std::vector<eng::AudioClip> WatertepSounds;
    std::vector<eng::AudioClip> MetalStepSounds;
};

// Plays one step sound from `clips` on `source` and moves it to the front, so that the same clip
// never plays twice in a row; a single clip always plays, none plays nothing.
void PlayStepFrom(std::vector<eng::AudioClip>& clips, eng::AudioSource& source);

class kx_FirstPersonController : public kx_GameBehaviour {
public:
    // Authored settings.
    PlayerState State = PlayerState::Idle;
    float WalkSpeed = 4.5f;
    float m_RunSpeed = 8;
    float m_CrouchSpeed = 2;
    float m_ClimbSpeed = 1;
    float m_JumpSpeed = 6;
    float JumpMinRate = 0.82f;
    float AirControlMultiplier = 0.8f;
    float m_StickToGroundForce = 10;
    float m_GravityMultiplier = 2;
    bool RunFovEffect = true;
    bool KeepToCrouch = true;
    MouseLook m_MouseLook;
    eng::Ref<eng::Transform> HeatRoot;
    eng::Ref<eng::Transform> CameraRoot;
    float m_StepInterval = 5;
    float m_RunStepInterval = 3;
    float FootStepVolume = 0.25f;
    kx_FootStepsLibrary FootStepLibrary;
    eng::AudioClip m_JumpSound, m_LandSound;
    eng::AssetId StandIcon, CrouchIcon;
    bool FallDamage = true;
    float fallDamageThreshold = 10;
    float fallDamageMultiplier = 5;
    float ParachuteGravityValue = 0.15f;
    float BRAirControlValue = 1.5f;

    // Run-time state.
    bool m_Jump = false;
    eng::Vector2 m_Input;
    float HorizontalInput = 0, VerticalInput = 0;
    eng::Vector3 m_MoveDir;
    eng::Vector3 desiredMove;
    float speed = 0;
    eng::Ref<phys::CharacterController> m_CharacterController;
    int m_CollisionFlags = phys::kCollisionNone;
    bool m_PreviouslyGrounded = false;
    bool m_Jumping = false;
    bool Crounching = false;
    bool lastCrouchState = false;
    eng::Ref<eng::AudioSource> m_AudioSource;
    eng::Vector3 Velocity;
    float VelocityMagnitude = 0;
    eng::Ref<eng::Component> GunManager;  // the body's weapon manager (a kx_BodyWeapons), if any
    eng::Ref<kx_Joystick> Joystick;
    bool Finish = false;
    eng::Vector3 defaultCameraRPosition;
    bool isClimbing = false;
    eng::Ref<kx_Ladder> m_Ladder;
    bool MoveToStarted = false;
    float lastJumpTime = 0;
    int WeaponWeight = 1;
    bool JumpInmune = false;
    bool hasPlatformJump = false;
    float PlatformJumpForce = 0;
    bool falling = false;
    float fallDistance = 0;
    float fallHighestPoint = 0;
    bool CanParachute = false;
    bool Parachuting = false;
    float ParachuteTimer = 0;
    float RunFov = 0;
    eng::Ref<eng::Transform> m_Transform;
    phys::RaycastHit SurfaceRay, footRay;

    // Counters for reports: ladder climbs finished at the top, time spent airborne.
    int LadderClimbs = 0;
    double AirborneTime = 0;

    // The HUD's posture icon and the crosshair follow the posture; the HUD's ladder jump button
    // follows the climb.
    eng::Event<bool> OnCrouchChanged;    // crouched
    eng::Event<bool> OnClimbingChanged;  // climbing
    const eng::AssetId& PostureIcon() const { return Crounching ? CrouchIcon : StandIcon; }

    bool isGrounded() const;
    // This peer moves this body (its own body, or a body without a network identity).
    bool IsLocal() const { return m_local; }

    void PlatformJump(float force);
    void PlayFootStepAudio(bool b);
    void OnJump();
    void OnCrouchClicked();
    kx_PlayerSync* Sync();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(phys::Collider& other) override;

private:
    void GetInput(float& outSpeed);
    void PostureChanged();
    void ApplyPosture(float dt);
    void ToggleClimbing();
    void LadderStep(float dt, bool jump);
    void StartMoveTo(eng::Vector3 pos, bool down);
    void CloseParachute();
    void ActiveParachute(bool active);
    bool Captured() const;
    bool m_local = false;
    // Keys that went down in a frame, kept for the next physics step (a frame may have none).
    bool m_spaceDown = false;
    bool m_parachuteKeyDown = false;
    bool m_subscribed = false;
    eng::Ref<kx_PlayerSync> m_sync;
};
