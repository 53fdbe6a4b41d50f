/*
 * Tells the component registry which body types content may name and which of their members it may
 * set. One pass registers the enums, then the plain structs, then the components, so the value
 * types are declared ahead of the components that follow. Each field entry ties a text name to a
 * member pointer, and the registry passed in is the only object changed. Ordinary fields are
 * chained on the builder, while audio clips go through ClipField, which takes the builder as an
 * argument. No live component is read or written here.
 */
#include "game/body/BodyComponents.h"

#include "game/body/MouseLook.h"
#include "game/body/kx_DrawName.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/body/kx_JumpPlatform.h"
#include "game/body/kx_Ladder.h"
#include "game/body/kx_NetworkGun.h"
#include "game/body/kx_PlayerAnimations.h"
#include "game/body/kx_PlayerSync.h"
#include "game/body/touch/kx_Joystick.h"
#include "game/body/touch/kx_TouchBloquer.h"
#include "game/body/touch/kx_TouchButton.h"
#include "game/body/touch/kx_TouchHelper.h"
#include "game/body/touch/kx_TouchPad.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/ClipFields.h"
#include "platform/engine/presentation/Effects.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"

void RegisterBodyComponents(eng::ComponentRegistry& reg) {
    // The text and the enumerator are separate halves of a pair, so renaming an enumerator in C++
    // leaves the content name as it was. A new state needs its own pair here before the registry
    // can know it by name.
    reg.Enum<PlayerState>("PlayerState", {{"Idle", PlayerState::Idle},
                                          {"Walking", PlayerState::Walking},
                                          {"Running", PlayerState::Running},
                                          {"Crouching", PlayerState::Crouching},
                                          {"Jumping", PlayerState::Jumping},
                                          {"Climbing", PlayerState::Climbing}});
    // Firing while aiming has its own entry, FireAiming, beside Firing and Aiming, so content
    // names that case with one word instead of combining two.
    reg.Enum<PlayerFPState>("PlayerFPState", {{"Idle", PlayerFPState::Idle},
                                              {"Firing", PlayerFPState::Firing},
                                              {"Reloading", PlayerFPState::Reloading},
                                              {"Aiming", PlayerFPState::Aiming},
                                              {"Running", PlayerFPState::Running},
                                              {"FireAiming", PlayerFPState::FireAiming}});
    reg.Enum<TouchAction>("TouchAction", {{"Fire", TouchAction::Fire},
                                          {"Reload", TouchAction::Reload},
                                          {"Crouch", TouchAction::Crouch},
                                          {"Jump", TouchAction::Jump},
                                          {"Kit", TouchAction::Kit},
                                          {"Pause", TouchAction::Pause},
                                          {"Chat", TouchAction::Chat},
                                          {"Aim", TouchAction::Aim},
                                          {"Talk", TouchAction::Talk}});

    // The two target rotations and GunManager are left out because MouseLook::Init sets them at
    // run time. The sensitivities and inversion flags given here are only starting values: Init
    // replaces the sensitivities with the player's settings, and CalculateSensitivity later
    // refreshes the flags too. The clamp switch, the limits and the smoothing values are not
    // touched by those calls, so content decides them. MinimumX and MaximumX are degrees of pitch,
    // and MinimumX must not be above MaximumX or the clamp has no valid range.
    reg.Struct<MouseLook>("MouseLook")
        .Field("XSensitivity", &MouseLook::XSensitivity)
        .Field("YSensitivity", &MouseLook::YSensitivity)
        .Field("clampVerticalRotation", &MouseLook::clampVerticalRotation)
        .Field("MinimumX", &MouseLook::MinimumX)
        .Field("MaximumX", &MouseLook::MaximumX)
        .Field("smooth", &MouseLook::smooth)
        .Field("smoothTime", &MouseLook::smoothTime)
        .Field("InvertVertical", &MouseLook::InvertVertical)
        .Field("InvertHorizontal", &MouseLook::InvertHorizontal);
    // The builder is kept in a local because ClipField is a free function that needs it as its
    // first argument, and the three calls must add to the same struct entry.
    auto steps = reg.Struct<kx_FootStepsLibrary>("kx_FootStepsLibrary");
    eng::ClipField(steps, "m_FootstepSounds", &kx_FootStepsLibrary::m_FootstepSounds);
    // The key is spelled exactly like the member. Correcting the spelling of the string alone
    // would change the name content has to use.
    eng::ClipField(steps, "WatertepSounds", &kx_FootStepsLibrary::WatertepSounds);
    eng::ClipField(steps, "MetalStepSounds", &kx_FootStepsLibrary::MetalStepSounds);

    using FPC = kx_FirstPersonController;
    // This builder serves twice: the chain below adds the plain fields, and the two ClipField
    // calls after it add the jump and landing sounds to the same component. Registering the
    // component again for the sounds would be a second entry, not a continuation.
    auto fpc = reg.Component<FPC>("kx_FirstPersonController");
    // HeatRoot is the literal key for that member, so content must use this spelling. The compiler
    // checks the member pointers but not the strings, so a mistyped key still builds and only
    // shows up when content is read.
    fpc.Field("State", &FPC::State)
        .Field("WalkSpeed", &FPC::WalkSpeed)
        .Field("m_RunSpeed", &FPC::m_RunSpeed)
        .Field("m_CrouchSpeed", &FPC::m_CrouchSpeed)
        .Field("m_ClimbSpeed", &FPC::m_ClimbSpeed)
        .Field("m_JumpSpeed", &FPC::m_JumpSpeed)
        .Field("JumpMinRate", &FPC::JumpMinRate)
        .Field("AirControlMultiplier", &FPC::AirControlMultiplier)
        .Field("m_StickToGroundForce", &FPC::m_StickToGroundForce)
        .Field("m_GravityMultiplier", &FPC::m_GravityMultiplier)
        .Field("RunFovEffect", &FPC::RunFovEffect)
        .Field("KeepToCrouch", &FPC::KeepToCrouch)
        .Field("m_MouseLook", &FPC::m_MouseLook)
        .Field("HeatRoot", &FPC::HeatRoot)
        .Field("CameraRoot", &FPC::CameraRoot)
        .Field("m_StepInterval", &FPC::m_StepInterval)
        .Field("m_RunStepInterval", &FPC::m_RunStepInterval)
        .Field("FootStepVolume", &FPC::FootStepVolume)
        .Field("FootStepLibrary", &FPC::FootStepLibrary)
        .Field("StandIcon", &FPC::StandIcon)
        .Field("CrouchIcon", &FPC::CrouchIcon)
        .Field("FallDamage", &FPC::FallDamage)
        .Field("fallDamageThreshold", &FPC::fallDamageThreshold)
        .Field("fallDamageMultiplier", &FPC::fallDamageMultiplier)
        .Field("ParachuteGravityValue", &FPC::ParachuteGravityValue)
        .Field("BRAirControlValue", &FPC::BRAirControlValue);
    eng::ClipField(fpc, "m_JumpSound", &FPC::m_JumpSound);
    eng::ClipField(fpc, "m_LandSound", &FPC::m_LandSound);

    reg.Component<kx_Ladder>("kx_Ladder")
        .Field("Points", &kx_Ladder::Points)
        .Field("TopCollider", &kx_Ladder::TopCollider)
        .Field("BottomCollider", &kx_Ladder::BottomCollider);
    // The same split as for the controller: JumpForce is a plain field and JumpSound a clip, so
    // the builder needs a name to reach both calls.
    auto pad = reg.Component<kx_JumpPlatform>("kx_JumpPlatform");
    pad.Field("JumpForce", &kx_JumpPlatform::JumpForce);
    eng::ClipField(pad, "JumpSound", &kx_JumpPlatform::JumpSound);

    // Only the members listed here are offered to content. A new tuning member of the class stays
    // at its C++ default until a line is added to this chain.
    reg.Component<kx_PlayerSync>("kx_PlayerSync")
        .Field("HeatTarget", &kx_PlayerSync::HeatTarget)
        .Field("SmoothingDelay", &kx_PlayerSync::SmoothingDelay)
        .Field("NetworkGuns", &kx_PlayerSync::NetworkGuns)
        .Field("SynchronizePosition", &kx_PlayerSync::SynchronizePosition)
        .Field("SynchronizeRotation", &kx_PlayerSync::SynchronizeRotation)
        .Field("InterpolationDelay", &kx_PlayerSync::InterpolationDelay)
        .Field("MaxExtrapolation", &kx_PlayerSync::MaxExtrapolation)
        .Field("ParachuteObj", &kx_PlayerSync::ParachuteObj)
        .Field("NetGunsRoot", &kx_PlayerSync::NetGunsRoot)
        .Field("LocalOnly", &kx_PlayerSync::LocalOnly);
    // DesactiveOnOffAmmo is another key whose unusual spelling has to match between the string and
    // the content that uses it.
    reg.Component<kx_NetworkGun>("kx_NetworkGun")
        .Field("LocalGun", &kx_NetworkGun::LocalGun)
        .Field("Bullet", &kx_NetworkGun::Bullet)
        .Field("MuzzleFlash", &kx_NetworkGun::MuzzleFlash)
        .Field("DesactiveOnOffAmmo", &kx_NetworkGun::DesactiveOnOffAmmo)
        .Field("LeftHandPosition", &kx_NetworkGun::LeftHandPosition)
        .Field("Source", &kx_NetworkGun::Source)
        .Field("Muzzle", &kx_NetworkGun::Muzzle)
        .Field("WeaponID", &kx_NetworkGun::WeaponID);
    auto anim = reg.Component<kx_PlayerAnimations>("kx_PlayerAnimations");
    anim.Field("m_Update", &kx_PlayerAnimations::m_Update)
        .Field("m_animator", &kx_PlayerAnimations::m_animator)
        .Field("FootStepLibrary", &kx_PlayerAnimations::FootStepLibrary)
        .Field("PlayerRoot", &kx_PlayerAnimations::PlayerRoot);
    reg.Component<kx_DrawName>("kx_DrawName")
        .Field("Text", &kx_DrawName::Text)
        .Field("Shown", &kx_DrawName::Shown);

    // The touch types come last as a group. Nothing in this function checks for a touch device, so
    // they are registered on every platform and the same content can name them anywhere.
    reg.Component<kx_TouchHelper>("kx_TouchHelper")
        .Field("PushToTalkButton", &kx_TouchHelper::PushToTalkButton)
        .Field("m_Canvas", &kx_TouchHelper::m_Canvas)
        .Field("ChatPanel", &kx_TouchHelper::ChatPanel)
        .Field("ChatInput", &kx_TouchHelper::ChatInput);
    // Registered without fields: the name alone lets content refer to the type, and there is
    // nothing on it to set from there. The same holds for the next line.
    reg.Component<kx_TouchPad>("kx_TouchPad");
    reg.Component<kx_TouchBloquer>("kx_TouchBloquer");
    reg.Component<kx_TouchButton>("kx_TouchButton").Field("Action", &kx_TouchButton::Action);
    reg.Component<kx_Joystick>("kx_Joystick")
        .Field("SmoothReturn", &kx_Joystick::SmoothReturn)
        .Field("EdgeWidth", &kx_Joystick::EdgeWidth)
        .Field("NormalColor", &kx_Joystick::NormalColor)
        .Field("PressColor", &kx_Joystick::PressColor)
        .Field("Duration", &kx_Joystick::Duration)
        .Field("StickRect", &kx_Joystick::StickRect);
}
