/*
 * Accumulates look input into two target rotations, yaw for the character and pitch for the
 * camera, and writes them to the transforms. Init must run first so the targets start from the
 * current pose. LookRotation then runs per frame, refreshing the settings, adding input to the
 * targets and applying them directly or smoothed. Because input goes into the targets and not the
 * transforms, smoothing does not lose any of it.
 */
#include "game/body/MouseLook.h"

#include <cmath>

#include "game/body/BodyLinks.h"
#include "game/body/PlayerState.h"
#include "game/body/touch/kx_TouchPad.h"
#include "game/core/kx_UtilityHelper.h"
#include "platform/core/Mathf.h"
#include "platform/engine/Time.h"
#include "platform/engine/input/Input.h"

using core::Mathf;

void MouseLook::Init(const eng::Transform& character, const eng::Transform& camera, eng::Component* weapons) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
    GunManager = eng::Ref<eng::Component>(weapons);
    LookSettings settings;
    if (BodyLinks::GetLookSettings(settings)) {
        XSensitivity = settings.sensitivity;
        YSensitivity = settings.sensitivity;
    }
}

void MouseLook::CalculateSensitivity() {
    LookSettings settings;
    if (!BodyLinks::GetLookSettings(settings)) return;
    const auto* weapons = dynamic_cast<const kx_BodyWeapons*>(GunManager.Get());
    // With no gun in hand the sensitivities keep their last values, while the inversion flags
    // below are still refreshed.
    if (weapons && weapons->CurrentGunID() >= 0) {
        float s = weapons->CurrentGunAiming() ? settings.sensitivityAim : settings.sensitivity;
        XSensitivity = s;
        YSensitivity = s;
    }
    InvertHorizontal = settings.invertHorizontal;
    InvertVertical = settings.invertVertical;
}

void MouseLook::LookRotation(eng::Transform& character, eng::Transform* camera,
                             const eng::Transform* ladder) {
    // The touch path ignores the cursor state, the ladder and smoothing.
    if (kx_UtilityHelper::isMobile()) {
        CalculateSensitivity();
        CameraRotation(character, camera);
        return;
    }
    if (!kx_UtilityHelper::GetCursorState()) return;
    CalculateSensitivity();
    const float dt = static_cast<float>(eng::Time::deltaTime());
    if (ladder) {
        eng::Vector3 forward = ladder->forward();
        forward.y = 0;
        // A ladder direction that is vertical has no level part to face, and normalizing it would
        // be meaningless, so the yaw stays put.
        if (forward.sqrMagnitude() > 1e-8f) {
            eng::Quaternion face = eng::Quaternion::LookRotation(forward.normalized());
            // Turns a share of the remaining angle each frame: at 60 frames per second, 5/60 or
            // about 8 percent.
            m_CharacterTargetRot = eng::Quaternion::Slerp(m_CharacterTargetRot, face, dt * 5);
        }
    } else {
        float yaw = eng::Input::GetAxis("Mouse X") * XSensitivity;
        if (InvertHorizontal) yaw = -yaw;
        // Multiplying on the right turns about the body's own Y axis.
        m_CharacterTargetRot = m_CharacterTargetRot * eng::Quaternion::Euler(0, yaw, 0);
    }
    float pitch = eng::Input::GetAxis("Mouse Y") * YSensitivity;
    if (InvertVertical) pitch = -pitch;
    m_CameraTargetRot = m_CameraTargetRot * eng::Quaternion::Euler(-pitch, 0, 0);
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    Apply(character, camera, dt);
}

void MouseLook::CameraRotation(eng::Transform& character, eng::Transform* camera) {
    eng::Vector2 look = kx_TouchPad::GetInput(XSensitivity);
    float yaw = InvertHorizontal ? -look.x : look.x;
    float pitch = InvertVertical ? look.y : -look.y;
    m_CharacterTargetRot = m_CharacterTargetRot * eng::Quaternion::Euler(0, yaw, 0);
    m_CameraTargetRot = m_CameraTargetRot * eng::Quaternion::Euler(pitch, 0, 0);
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    character.SetLocalRotation(m_CharacterTargetRot);
    if (camera) camera->SetLocalRotation(m_CameraTargetRot);
}

void MouseLook::Apply(eng::Transform& character, eng::Transform* camera, float dt) {
    if (smooth) {
        character.SetLocalRotation(
            eng::Quaternion::Slerp(character.localRotation(), m_CharacterTargetRot, smoothTime * dt));
        if (camera)
            camera->SetLocalRotation(
                eng::Quaternion::Slerp(camera->localRotation(), m_CameraTargetRot, smoothTime * dt));
    } else {
        character.SetLocalRotation(m_CharacterTargetRot);
        if (camera) camera->SetLocalRotation(m_CameraTargetRot);
    }
}

// Dividing by w makes x the tangent of half the pitch. For a pitch of 120 degrees, x/w is 1.732,
// whose arctangent of 60 degrees doubles to 120. Clamped to 90, x becomes tan(45) = 1, and
// normalizing gives x = w = 0.707, a 90 degree pitch.
eng::Quaternion MouseLook::ClampRotationAroundXAxis(eng::Quaternion q) const {
    float angle;
    if (std::fabs(q.w) < 1e-6f) {
        // A half turn about X: as far past the limit as a pitch can be, on the side x points to.
        angle = q.x >= 0 ? 180.0f : -180.0f;
    } else {
        q.x /= q.w;
        q.y /= q.w;
        q.z /= q.w;
        q.w = 1;
        // 114.59156 is twice the degrees in a radian, turning the half angle into full degrees.
        angle = 114.59156f * std::atan(q.x);
    }
    angle = Mathf::Clamp(angle, MinimumX, MaximumX);
    // True only after the half-turn branch, since the other one sets w to 1. The tangent form
    // needs w = 1 before x is replaced.
    if (std::fabs(q.w) < 1e-6f) {
        q.y = 0;
        q.z = 0;
        q.w = 1;
    }
    q.x = std::tan(0.0087266f * angle);
    return q.normalized();
}
