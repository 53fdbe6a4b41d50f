/*
 * Moves the local player's body: OnUpdate reads the look, jump and crouch input and handles
 * landings once a frame, and OnPhysicsStep turns the input into capsule movement. Presses seen in
 * OnUpdate are stored in flags until a physics step takes them, since the two need not run one for
 * one. Ladder triggers switch isClimbing, which puts LadderStep in place of walking, and
 * StartMoveTo suspends both while it glides the body to a point. Awake decides in m_local whether
 * this peer drives the body; otherwise the handlers return at once. State, Crounching and
 * isClimbing are shared by these paths and have to be changed together.
 */
#include "game/body/kx_FirstPersonController.h"

#include <cmath>
#include <utility>

#include "game/body/BodyLinks.h"
#include "game/body/kx_Ladder.h"
#include "game/body/kx_PlayerSync.h"
#include "game/body/touch/kx_Joystick.h"
#include "game/body/touch/kx_TouchHelper.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_UtilityHelper.h"
#include "platform/core/Mathf.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using core::Mathf;
using eng::Input;
using eng::KeyCode;
using eng::Vector3;

namespace {
// The standing and crouched capsule of a body whose root is the centre of a 2 m capsule.
constexpr float kStandHeight = 2.0f;
constexpr float kCrouchHeight = 1.4f;
// Local height the camera root sinks to when crouched; standing uses the height read in Awake.
constexpr float kCrouchCameraHeight = 0.2f;

}  // namespace

// A body without a character controller counts as being in the air.
bool kx_FirstPersonController::isGrounded() const {
    const phys::CharacterController* cc = m_CharacterController.Get();
    return cc && cc->isGrounded();
}

// Input counts when the cursor state is on and the player is not typing in the chat. Without game
// data no chat is assumed.
bool kx_FirstPersonController::Captured() const {
    if (!kx_UtilityHelper::GetCursorState()) return false;
    const kx_GameData* data = kx_GameData::Instance();
    return !(data && data->isChating);
}

// Found on first use from the root down, inactive children included, and looked up again whenever
// the reference is empty.
kx_PlayerSync* kx_FirstPersonController::Sync() {
    if (!m_sync)
        m_sync = eng::Ref<kx_PlayerSync>(
            transform().root().gameObject().GetComponentInChildren<kx_PlayerSync>(true));
    return m_sync.Get();
}

void kx_FirstPersonController::Awake() {
    const net::NetworkView* view = GetComponentInParent<net::NetworkView>();
    // A body not created over the network (a local scene, a test) is driven here too.
    m_local = !view || view->IsMine() || view->ViewId() <= 0;
    // On a body driven elsewhere the references below stay empty, so other handlers must test
    // m_local before using them.
    if (!m_local) return;
    m_Transform = eng::Ref<eng::Transform>(&transform());
    m_CharacterController = eng::Ref<phys::CharacterController>(GetComponent<phys::CharacterController>());
    // The body's own hit boxes sit inside its capsule: they must not stop it.
    if (phys::CharacterController* cc = m_CharacterController.Get())
        for (phys::Collider* box : GetComponentsInChildren<phys::Collider>(true))
            if (box != cc && !box->isTrigger) phys::Physics::IgnoreCollision(*cc, *box, true);
    GunManager = eng::Ref<eng::Component>(FindBodyWeapons(gameObject()));
    Joystick = eng::Ref<kx_Joystick>(kx_Joystick::Instance());
    // Read before any crouch moves the camera, because ApplyPosture returns to this height on
    // standing up.
    if (eng::Transform* cameraRoot = CameraRoot.Get()) defaultCameraRPosition = cameraRoot->localPosition();
    m_Jumping = false;
    auto& audio = gameObject().AddComponent<eng::AudioSource>();
    audio.playOnAwake = false;
    audio.SetVolume(FootStepVolume);
    m_AudioSource = eng::Ref<eng::AudioSource>(&audio);
    // Comes after GunManager is set, since the look is given the weapon manager here.
    if (eng::Transform* head = HeatRoot.Get()) m_MouseLook.Init(transform(), *head, GunManager.Get());
    // Counts as a jump just made, so the first desktop jump has to wait for JumpMinRate.
    lastJumpTime = static_cast<float>(eng::Time::time());
    RunFov = 0;
    CanParachute = BodyLinks::IsBattleRoyale();
}

// The flag keeps repeated enabling from subscribing twice. Awake must have run, as m_local decides
// whether to listen at all.
void kx_FirstPersonController::OnEnable() {
    if (!m_local || m_subscribed) return;
    m_subscribed = true;
    BodyLinks::OnRoundEnd(this, [this] { Finish = true; });
    BodyLinks::OnChangeWeapon(this, [this](int id) {
        const kx_GameData* data = kx_GameData::Instance();
        const kx_GunInfo* gun = data ? data->GetWeapon(id) : nullptr;
        // The weight slows the body in OnPhysicsStep. An unknown weapon id leaves the former
        // weight in place.
        if (gun) WeaponWeight = gun->Weight;
    });
    kx_TouchHelper::Class().OnCrouch.Subscribe(this, [this] { OnCrouchClicked(); });
    kx_TouchHelper::Class().OnJump.Subscribe(this, [this] { OnJump(); });
}

// The callbacks capture this, so they have to be removed before the body goes away.
void kx_FirstPersonController::OnDisable() {
    if (!m_subscribed) return;
    m_subscribed = false;
    BodyLinks::Unsubscribe(this);
    kx_TouchHelper::Class().OnCrouch.UnsubscribeOwner(this);
    kx_TouchHelper::Class().OnJump.UnsubscribeOwner(this);
}

void kx_FirstPersonController::OnDestroy() {
    // Does nothing if the body was already disabled, because m_subscribed is false by then.
    OnDisable();
}

void kx_FirstPersonController::OnUpdate() {
    if (!m_local) return;
    phys::CharacterController* cc = m_CharacterController.Get();
    const float dt = static_cast<float>(eng::Time::deltaTime());
    if (cc) {
        Velocity = cc->velocity();
        VelocityMagnitude = Velocity.magnitude();
    }
    eng::Transform* ladder = nullptr;
    // While climbing, the look is handed the trigger the body entered by; otherwise it gets null.
    if (isClimbing)
        if (kx_Ladder* l = m_Ladder.Get()) ladder = l->InsertionPoint.Get();
    if (dt > 0) m_MouseLook.LookRotation(transform(), HeatRoot.Get(), ladder);
    // The look above still runs, but keys, posture and landing wait. m_PreviouslyGrounded isn't
    // updated either, so a landing made while chatting is handled on the first frame after it.
    if (Finish || !Captured()) return;
    // Kept apart from m_Jump: this press is for leaving a ladder and lasts one physics step,
    // whereas m_Jump waits for the ground.
    if (Input::GetKeyDown(KeyCode::Space)) m_spaceDown = true;
    if (Input::GetKeyDown(KeyCode::F)) m_parachuteKeyDown = true;

    if (!kx_UtilityHelper::isMobile()) {
        const float now = static_cast<float>(eng::Time::time());
        // Testing !m_Jump first matters: without it the next frame's GetKeyDown would overwrite a
        // waiting jump with false before a physics step had used it.
        if (!m_Jump && State != PlayerState::Crouching && now - lastJumpTime > JumpMinRate && !Parachuting)
            m_Jump = Input::GetKeyDown(KeyCode::Space);
        if (State != PlayerState::Jumping && State != PlayerState::Climbing && !Parachuting) {
            if (KeepToCrouch) {
                Crounching = Input::GetKey(KeyCode::C);
                // In hold mode the key is read every frame, so the event is raised just when the
                // posture changes.
                if (Crounching != lastCrouchState) {
                    PostureChanged();
                    lastCrouchState = Crounching;
                }
            } else if (Input::GetKeyDown(KeyCode::C)) {
                Crounching = !Crounching;
                PostureChanged();
            }
        }
    }

    const bool grounded = isGrounded();
    // The first frame on the ground after being in the air.
    if (!m_PreviouslyGrounded && grounded) {
        if (eng::AudioSource* audio = m_AudioSource.Get(); audio && m_LandSound)
            audio->PlayOneShot(m_LandSound);
        falling = false;
        // Measured from the highest point OnPhysicsStep recorded, not from where the fall began: a
        // peak at 12 and a landing at 4 give 8.
        fallDistance = fallHighestPoint - transform().position().y;
        // Has to come before JumpInmune is cleared and the parachute closed, since both spare the
        // body this damage.
        if (FallDamage && fallDistance > fallDamageThreshold && !Parachuting && !JumpInmune)
            BodyLinks::FallDamage(transform().root().gameObject(), fallDistance * fallDamageMultiplier);
        JumpInmune = false;
        if (Parachuting) CloseParachute();
        m_MoveDir.y = 0;
        m_Jumping = false;
        State = PlayerState::Idle;
        BodyLinks::RaiseSmallImpact();
    }
    // Walking off an edge leaves the downward ground push in m_MoveDir.y; clearing it lets the
    // fall begin from rest. A jump is excepted, or it would lose its upward speed.
    if (m_PreviouslyGrounded && !grounded && !m_Jumping) m_MoveDir.y = 0;
    if (dt > 0) ApplyPosture(dt);
    m_PreviouslyGrounded = grounded;
}

void kx_FirstPersonController::PostureChanged() {
    State = Crounching ? PlayerState::Crouching : PlayerState::Idle;
    OnCrouchChanged.Raise(Crounching);
}

// Follows Crounching every frame, so whoever changes that flag needs to do nothing more for the
// capsule and camera.
void kx_FirstPersonController::ApplyPosture(float dt) {
    phys::CharacterController* cc = m_CharacterController.Get();
    eng::Transform* cameraRoot = CameraRoot.Get();
    const float target = Crounching ? kCrouchCameraHeight : defaultCameraRPosition.y;
    if (cc) {
        // The height shrinks by 0.6 and the centre drops by 0.3, so the feet stay put: -0.3 - 0.7
        // = -1, the same as standing.
        if (Crounching && cc->height != kCrouchHeight) {
            cc->height = kCrouchHeight;
            cc->center = {0, -0.3f, 0};
        } else if (!Crounching && cc->height != kStandHeight) {
            cc->height = kStandHeight;
            cc->center = {};
        }
    }
    if (cameraRoot) {
        Vector3 p = cameraRoot->localPosition();
        if (p.y != target) {
            // Covers a share of the remaining gap each frame, 16% at 0.02 s, so the camera moves
            // fast at first and then eases in.
            p.y = Mathf::Lerp(p.y, target, dt * 8);
            cameraRoot->SetLocalPosition(p);
        }
    }
}

// Reads the axes into m_Input, derives State from them and returns the speed that goes with it,
// before the weapon's weight is taken off.
void kx_FirstPersonController::GetInput(float& outSpeed) {
    if (kx_UtilityHelper::isMobile()) {
        // The stick may not exist yet when the body wakes, so it is asked for again while missing.
        if (!Joystick) Joystick = eng::Ref<kx_Joystick>(kx_Joystick::Instance());
        const kx_Joystick* stick = Joystick.Get();
        HorizontalInput = stick ? stick->Horizontal() : 0;
        // The 1.25 lets the stick pass 1, which means running: that happens beyond a reading of
        // 0.8.
        VerticalInput = stick ? stick->Vertical() * 1.25f : 0;
    } else {
        HorizontalInput = Input::GetAxis("Horizontal");
        VerticalInput = Input::GetAxis("Vertical");
    }
    m_Input = {HorizontalInput, VerticalInput};
    const float v = VerticalInput;
    // On a ladder State stays Climbing whatever is pressed; ToggleClimbing ends it.
    if (State != PlayerState::Climbing) {
        if (m_Input.magnitude() == 0) {
            if (isGrounded() && State != PlayerState::Crouching && State != PlayerState::Jumping)
                State = PlayerState::Idle;
        } else if (!kx_UtilityHelper::isMobile()) {
            // Running needs forward input. Moving purely sideways or backward on a desktop is
            // reported as Idle, though the body still moves at walking speed.
            if (Input::GetKey(KeyCode::LeftShift) && State != PlayerState::Crouching && v > 0) {
                State = PlayerState::Running;
            } else if (State != PlayerState::Crouching) {
                if (v > 0)
                    State = PlayerState::Walking;
                else if (State != PlayerState::Jumping)
                    State = PlayerState::Idle;
            }
        } else {
            // On touch, above 1 runs and exactly 0, a purely sideways push, is Idle. Everything
            // else walks, backward included, unlike on a desktop.
            if (v > 1 && State != PlayerState::Crouching) {
                State = PlayerState::Running;
            } else if (v == 0 || v > 1) {
                if (State != PlayerState::Crouching) {
                    if (v != 0)
                        State = PlayerState::Walking;
                    else if (State != PlayerState::Jumping)
                        State = PlayerState::Idle;
                }
            } else if (State != PlayerState::Crouching) {
                State = PlayerState::Walking;
            }
        }
    }
    // Crouching outranks the state, so a crouched body never gets the running speed.
    outSpeed = Crounching ? m_CrouchSpeed : (State == PlayerState::Running ? m_RunSpeed : WalkSpeed);
    // Keeps diagonals from being faster: (1, 1) has length 1.41 and is cut to 1. Shorter inputs
    // keep their length, so a half-pushed stick stays slow.
    if (m_Input.sqrMagnitude() > 1) m_Input = m_Input.normalized();
    if (RunFovEffect) {
        const float dt = static_cast<float>(eng::Time::deltaTime());
        // Eases toward 8 while running and back to 0 otherwise.
        RunFov = Mathf::Lerp(RunFov, State == PlayerState::Running ? 8.0f : 0.0f, dt * 6);
    }
}

void kx_FirstPersonController::OnPhysicsStep() {
    // During a glide StartMoveTo sets the position itself, and a Move here would fight it.
    if (!m_local || Finish || MoveToStarted) return;
    phys::CharacterController* cc = m_CharacterController.Get();
    if (!cc || !cc->isActiveAndEnabled()) return;
    const float dt = static_cast<float>(eng::Time::deltaTime());
    if (dt <= 0) return;
    // Both presses are taken out even if they turn out useless, so an old one can't act in a later
    // step.
    const bool spaceDown = std::exchange(m_spaceDown, false);
    const bool parachuteKey = std::exchange(m_parachuteKeyDown, false);
    if (Captured()) {
        float chosen = WalkSpeed;
        GetInput(chosen);
        // A chosen speed of 5 with a weight of 1 gives 4. The limits keep a heavy weapon from
        // stopping the body and cap light ones at 10.
        speed = Mathf::Clamp(chosen - static_cast<float>(WeaponWeight), 2.0f, 10.0f);
    } else {
        // With the cursor free or the chat open the body stops steering, but gravity and movement
        // below go on.
        m_Input = {};
    }
    if (isClimbing && m_Ladder) {
        LadderStep(dt, spaceDown);
        return;
    }
    eng::Transform& body = transform();
    desiredMove = body.forward() * m_Input.y + body.right() * m_Input.x;
    phys::RaycastHit hit;
    // From the centre, half the height reaches down to the feet in either posture.
    const float halfHeight = cc->height * 0.5f;
    if (phys::Physics::SphereCast(body.position(), cc->radius * 0.5f, Vector3::down, hit, halfHeight,
                                  phys::kAllLayers, phys::QueryTriggerInteraction::Ignore)) {
        SurfaceRay = hit;
        // Turns the wish along the slope at its full length. Only x and z are used below, so
        // uphill on a 30 degree slope about 0.87 of it remains as ground speed.
        desiredMove = Vector3::ProjectOnPlane(desiredMove, hit.normal).normalized() * desiredMove.magnitude();
    }
    m_MoveDir.x = desiredMove.x * speed;
    m_MoveDir.z = desiredMove.z * speed;

    if (isGrounded()) {
        // The steady push down keeps the body in touch with the ground on slopes and steps, so
        // isGrounded doesn't flicker.
        m_MoveDir.y = -m_StickToGroundForce;
        if (m_Jump || hasPlatformJump) {
            // A platform's force takes precedence over the body's own jump, and both requests are
            // cleared together so one press gives one jump.
            m_MoveDir.y = hasPlatformJump ? PlatformJumpForce : m_JumpSpeed;
            if (eng::AudioSource* audio = m_AudioSource.Get(); audio && m_JumpSound)
                audio->PlayOneShot(m_JumpSound);
            m_Jump = false;
            hasPlatformJump = false;
            m_Jumping = true;
            State = PlayerState::Jumping;
            lastJumpTime = static_cast<float>(eng::Time::time());
        }
        if (Parachuting) CloseParachute();
    } else {
        AirborneTime += dt;
        if (!Parachuting) {
            ParachuteTimer += dt;
            // The key does nothing until ParachuteTimer has passed one second of air time.
            if (parachuteKey && CanParachute && ParachuteTimer > 1) {
                ActiveParachute(true);
                Parachuting = true;
                BodyLinks::RaiseSmallImpact();
                // Drops the speed gathered so far, so the descent under the parachute starts from
                // rest.
                m_MoveDir.y = 0;
            }
        }
        const float a = BodyLinks::IsBattleRoyale() ? BRAirControlValue : AirControlMultiplier;
        const float g = Parachuting ? ParachuteGravityValue : m_GravityMultiplier;
        // Fall speed builds up step by step: with gravity -9.81, a multiplier of 2 and 0.02 s,
        // each step adds about -0.39.
        m_MoveDir.y += phys::Physics::gravity().y * g * dt;
        // Replaces the ground values set above with ones scaled by the air control.
        m_MoveDir.x = desiredMove.x * speed * a;
        m_MoveDir.z = desiredMove.z * speed * a;
        const float height = body.position().y;
        // Tracks the peak: the first airborne step sets it and a rising body lifts it. OnUpdate
        // clears falling on landing, so the next fall starts a new peak.
        if (!falling) {
            fallHighestPoint = height;
            falling = true;
        } else if (height > fallHighestPoint) {
            fallHighestPoint = height;
        }
    }
    // m_MoveDir is a speed, and Move takes the distance for this step.
    m_CollisionFlags = cc->Move(m_MoveDir * dt);
}

// Clearing CanParachute as well means it can't be opened again after landing.
void kx_FirstPersonController::CloseParachute() {
    ActiveParachute(false);
    Parachuting = false;
    CanParachute = false;
    ParachuteTimer = 0;
}

void kx_FirstPersonController::ActiveParachute(bool active) {
    if (kx_PlayerSync* sync = Sync()) sync->ActiveParachute(active);
}

// Stores the request until the next grounded step. JumpInmune then spares the fall damage of the
// landing that follows.
void kx_FirstPersonController::PlatformJump(float force) {
    PlatformJumpForce = force;
    hasPlatformJump = true;
    JumpInmune = true;
}

// A press in the air is kept and carried out on the first grounded step.
void kx_FirstPersonController::OnJump() {
    if (!m_Jump && State != PlayerState::Crouching) m_Jump = true;
}

// The touch button toggles on every press, whatever KeepToCrouch says; ApplyPosture later fits the
// capsule to it.
void kx_FirstPersonController::OnCrouchClicked() {
    State = State == PlayerState::Crouching ? PlayerState::Idle : PlayerState::Crouching;
    Crounching = !Crounching;
    OnCrouchChanged.Raise(Crounching);
}

// Climbing uses the metal sounds, the ground is judged by the tag of what lies below, and in the
// air no step is played.
void kx_FirstPersonController::PlayFootStepAudio(bool) {
    std::vector<eng::AudioClip>* list = nullptr;
    if (isClimbing) {
        list = &FootStepLibrary.MetalStepSounds;
    } else if (isGrounded()) {
        phys::RaycastHit hit;
        // Stays in place when the ray finds nothing within 5 m, which leads to the ordinary
        // footsteps.
        std::string tag = "none";
        if (phys::Physics::Raycast(transform().position(), Vector3::down, hit, 5)) {
            footRay = hit;
            if (hit.collider) tag = hit.collider->gameObject().tag();
        }
        list = tag == "Water"   ? &FootStepLibrary.WatertepSounds
               : tag == "Metal" ? &FootStepLibrary.MetalStepSounds
                                : &FootStepLibrary.m_FootstepSounds;
    } else {
        return;
    }
    eng::AudioSource* audio = m_AudioSource.Get();
    if (!audio) return;
    PlayStepFrom(*list, *audio);
}

void PlayStepFrom(std::vector<eng::AudioClip>& clips, eng::AudioSource& source) {
    // Index 0 holds the clip played last, so it is never picked twice in a row. With a single clip
    // there is nothing to alternate with: it plays; with none nothing plays.
    if (clips.empty()) return;
    if (clips.size() == 1) {
        source.PlayOneShot(clips[0]);
        return;
    }
    const int n = eng::World::Current().PresentationRandom().Range(1, static_cast<int>(clips.size()));
    source.PlayOneShot(clips[static_cast<size_t>(n)]);
    // With clips A, B, C a draw of 2 plays C and leaves C, B, A, so the next draw is between B and
    // A.
    std::swap(clips[static_cast<size_t>(n)], clips[0]);
}

// ---------------------------------------------------------------------------------------- ladders

void kx_FirstPersonController::OnTriggerEnter(phys::Collider& other) {
    if (!m_local) return;
    eng::Transform* parent = other.transform().parent();
    kx_Ladder* ladder = parent ? parent->gameObject().GetComponent<kx_Ladder>() : nullptr;
    // The ladder sits on the trigger's parent; triggers of other things, and a ladder that can't
    // be used now, are ignored.
    if (!ladder || !ladder->CanUse()) return;
    m_Ladder = eng::Ref<kx_Ladder>(ladder);
    const std::string& name = other.gameObject().name();
    if (name == "BottomTrigger") {
        ladder->InsertionPoint = eng::Ref<eng::Transform>(&other.transform());
        // Touching the bottom while climbing means the body has come down, so it steps off and any
        // waiting glide is dropped. Otherwise it gets on here.
        if (isClimbing) {
            ToggleClimbing();
            ladder->HasPending = false;
        } else {
            ladder->ToBottom();
            ToggleClimbing();
        }
    } else if (name == "TopTrigger") {
        ladder->InsertionPoint = eng::Ref<eng::Transform>(&other.transform());
        // Reaching the top while climbing starts the glide to point 2 and ends the climb at once,
        // so isClimbing is false while MoveToStarted is still true. This is the one exit that
        // counts in LadderClimbs.
        if (isClimbing) {
            ladder->SetToTop();
            if (!MoveToStarted)
                if (eng::Transform* top = ladder->PointAt(2)) StartMoveTo(top->position(), true);
            ToggleClimbing();
            ++LadderClimbs;
        } else {
            ladder->ToMiddle();
            ToggleClimbing();
        }
    }
}

// Flips the flag and State as a pair and then tells the listeners, so they see both already
// changed.
void kx_FirstPersonController::ToggleClimbing() {
    isClimbing = !isClimbing;
    State = isClimbing ? PlayerState::Climbing : PlayerState::Idle;
    OnClimbingChanged.Raise(isClimbing);
}

void kx_FirstPersonController::LadderStep(float dt, bool jump) {
    kx_Ladder* ladder = m_Ladder.Get();
    phys::CharacterController* cc = m_CharacterController.Get();
    // The body is first brought to the ladder's current point; input is ignored until the glide's
    // end clears HasPending.
    if (ladder->HasPending) {
        if (!MoveToStarted)
            if (eng::Transform* point = ladder->PointAt(ladder->CurrentPoint))
                StartMoveTo(point->position(), false);
        return;
    }
    // The ladder's own forward axis is the climbing direction, forward input going along it and
    // backward input against it. No gravity is applied here.
    desiredMove = (ladder->transform().rotation() * Vector3::forward) * m_Input.y;
    m_MoveDir = desiredMove * m_ClimbSpeed;
    // Climbing ends before the push, so the next step is an ordinary airborne one and carries the
    // upward speed on.
    if (jump) {
        ToggleClimbing();
        ladder->JumpOut();
        m_MoveDir.y = m_JumpSpeed;
        // Kept as the game has it: a push along world +Z for this one step.
        m_MoveDir.z = 30;
        lastJumpTime = static_cast<float>(eng::Time::time());
    }
    m_CollisionFlags = cc->Move(m_MoveDir * dt);
}

// Glides the body to a point over many physics steps. The flag is set before the task starts, so
// callers that test it don't start a second glide.
void kx_FirstPersonController::StartMoveTo(Vector3 pos, bool down) {
    MoveToStarted = true;
    // The values are passed as parameters because a coroutine copies those into its own frame;
    // captures would stay in the lambda object, which may be gone when the task resumes.
    StartTask(
        [](kx_FirstPersonController* self, Vector3 target, bool landing) -> eng::Task {
            float t = 0;
            bool impact = false;
            while (true) {
                // t grows by the step time over 1.5 s and the loop ends at 0.7, after about 1.05
                // s. Each step starts from the present position, so the body has practically
                // arrived by then although t never reaches 1.
                t += static_cast<float>(eng::Time::deltaTime()) / 1.5f;
                eng::Transform& body = self->transform();
                body.SetPosition(Vector3::Lerp(body.position(), target, t));
                // Gives the landing its impact once, about 0.9 s in, and just for the glide off
                // the top.
                if (t >= 0.6f && landing && !impact) {
                    impact = true;
                    BodyLinks::RaiseSmallImpact();
                }
                co_await eng::NextPhysicsStep();
                if (t >= 0.7f) break;
            }
            // Both flags must be cleared at the end: HasPending gives the ladder back to the
            // player's input, and MoveToStarted lets OnPhysicsStep move the body again.
            if (kx_Ladder* ladder = self->m_Ladder.Get()) ladder->HasPending = false;
            self->MoveToStarted = false;
        }(this, pos, down),
        "MoveTo");
}
