/*
 * Flies a free camera by mouse and keyboard. Enabling the component makes its camera the current
 * one, and each update first turns the view, then moves along the new axes, so a turn steers the
 * same frame's movement. Input is scaled by frame time, which keeps speeds independent of frame
 * rate.
 */
#include "game/match/kx_SpectatorCamera.h"

#include <algorithm>

#include "game/core/kx_UtilityHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/Camera.h"

using eng::Input;
using eng::KeyCode;

void kx_SpectatorCamera::OnEnable() {
    if (auto* camera = gameObject().GetComponent<eng::Camera>()) eng::Camera::SetupCurrent(camera);
}

// The stored angles must be cleared along with the transform, or the next update would turn the
// view straight back.
void kx_SpectatorCamera::ResetRotation() {
    rotationX = rotationY = 0;
    transform().SetLocalRotation(eng::Quaternion::identity);
}

void kx_SpectatorCamera::OnUpdate() {
    const float dt = static_cast<float>(eng::Time::deltaTime());
    rotationX += Input::GetAxis("Mouse X") * cameraSensitivity * dt;
    // Pitch stops at straight up or down so the view cannot flip over; yaw is unlimited.
    rotationY = std::clamp(rotationY + Input::GetAxis("Mouse Y") * cameraSensitivity * dt, -90.0f, 90.0f);
    // Yaw about up, then pitch about the left axis (looking up for a positive "Mouse Y").
    transform().SetLocalRotation(eng::Quaternion::AngleAxis(rotationX, {0, 1, 0}) *
                                 eng::Quaternion::AngleAxis(rotationY, {-1, 0, 0}));
    float speed = normalMoveSpeed;
    // Shift wins when Control is held too. The factor does not affect climbing.
    if (Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift)) {
        speed *= fastMoveFactor;
    } else if (Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl)) {
        speed *= slowMoveFactor;
    }
    eng::Transform& t = transform();
    t.SetPosition(t.position() + t.forward() * (speed * Input::GetAxis("Vertical") * dt));
    t.SetPosition(t.position() + t.right() * (speed * Input::GetAxis("Horizontal") * dt));
    if (Input::GetKey(KeyCode::Q)) t.SetPosition(t.position() + t.up() * (climbSpeed * dt));
    if (Input::GetKey(KeyCode::E)) t.SetPosition(t.position() - t.up() * (climbSpeed * dt));
    if (Input::GetKeyDown(KeyCode::Space)) kx_UtilityHelper::LockCursor(!kx_UtilityHelper::GetCursorState());
}
