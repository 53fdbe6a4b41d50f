#pragma once
// The look rotation of one body: yaw turns the body, pitch turns the camera pivot, from the mouse
// on a desktop and from the look pad on a touch device. Sensitivities and inversion follow the
// match's look settings when a pause menu exists.
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

class MouseLook {
public:
    float XSensitivity = 2;
    float YSensitivity = 2;
    bool clampVerticalRotation = true;
    float MinimumX = -90;
    float MaximumX = 90;
    bool smooth = false;
    float smoothTime = 5;
    bool InvertVertical = false;
    bool InvertHorizontal = false;

    eng::Quaternion m_CharacterTargetRot = eng::Quaternion::identity;
    eng::Quaternion m_CameraTargetRot = eng::Quaternion::identity;
    eng::Ref<eng::Component> GunManager;  // the body's weapon manager (a kx_BodyWeapons), if any

    void Init(const eng::Transform& character, const eng::Transform& camera, eng::Component* weapons);
    // `ladder`: the insertion point of the ladder being climbed (the yaw turns to face it), or none.
    void LookRotation(eng::Transform& character, eng::Transform* camera, const eng::Transform* ladder);
    void CameraRotation(eng::Transform& character, eng::Transform* camera);
    void CalculateSensitivity();
    // Limits the pitch of a rotation to [MinimumX, MaximumX]. A rotation at a half turn (w = 0)
    // counts as beyond the limit on its side, so the result is always finite.
    eng::Quaternion ClampRotationAroundXAxis(eng::Quaternion q) const;

private:
    void Apply(eng::Transform& character, eng::Transform* camera, float dt);
};
