/*
 * Shows where the last hit came from by rolling a picture and fading it out. AttackFrom stores the
 * source position and restarts the alpha timer; while that runs, OnUpdate recomputes the angle
 * from the current body and camera, so the picture follows the player's turning. Awake has to run
 * first, because it captures the pivot angles that later updates reuse for x and y.
 */
#include "game/match/kx_DamageIndicator.h"

#include <algorithm>
#include <cmath>

#include "game/match/kx_GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/ui/Graphic.h"

namespace {

eng::Transform& PivotOf(kx_DamageIndicator& indicator) {
    return indicator.Pivot ? *indicator.Pivot : indicator.transform();
}

void SetOpacity(const eng::Ref<eng::Image>& picture, float a) {
    if (eng::Image* image = picture.Get()) image->color.a = std::clamp(a, 0.0f, 1.0f);
}

}  // namespace

void kx_DamageIndicator::Awake() {
    m_euler = PivotOf(*this).localEulerAngles();
    SetOpacity(Picture, 0);
}

void kx_DamageIndicator::AttackFrom(eng::Vector3 dir) {
    if (dir.x == 0 && dir.y == 0 && dir.z == 0) return;
    attackDirection = dir;
    // SetOpacity clamps to 1, so a start of 3 stays fully opaque for two seconds and fades during
    // the third.
    alpha = 3;
}

float kx_DamageIndicator::Offset(eng::Vector3 dir, eng::Vector3 bodyPosition, eng::Vector3 forward) {
    eng::Vector3 rhs = dir - bodyPosition;
    rhs.y = 0;
    const float length = std::sqrt(rhs.x * rhs.x + rhs.z * rhs.z);
    // A source at the body's own ground position has no direction, and dividing by its length
    // would fail.
    if (length <= 0) return 0;
    rhs = rhs * (1.0f / length);
    const float dot = forward.x * rhs.x + forward.y * rhs.y + forward.z * rhs.z;
    const float crossY = forward.z * rhs.x - forward.x * rhs.z;
    // With forward (0,0,1), a source at the right (1,0,0) has dot 0 and crossY 1, giving 90.
    // Straight behind, dot is -1 and crossY 0, giving 2 * -90 = -180.
    return (1 - dot) * (crossY > 0 ? 90.0f : -90.0f);
}

void kx_DamageIndicator::OnUpdate() {
    // The countdown stops at exactly 0, and that last frame still writes opacity 0 before this
    // test ends the updates.
    if (alpha <= 0) return;
    alpha = std::max(0.0f, alpha - static_cast<float>(eng::Time::deltaTime()));
    kx_GameManager* gm = kx_GameManager::Instance();
    eng::GameObject* body = gm ? gm->OurPlayer.Get() : nullptr;
    // With no body the direction is measured from the world origin.
    const eng::Vector3 bodyPosition = body ? body->transform().position() : eng::Vector3{0, 0, 0};
    eng::Camera* camera = gm && gm->CameraRendered ? gm->CameraRendered.Get() : nullptr;
    const eng::Vector3 forward = camera ? camera->transform().forward() : transform().forward();
    rotationOffset = Offset(attackDirection, bodyPosition, forward);
    SetOpacity(Picture, alpha);
    PivotOf(*this).SetLocalEulerAngles({m_euler.x, m_euler.y, -rotationOffset});
}

void kx_DamageIndicator::OnDisable() {
    SetOpacity(Picture, 0);
}
