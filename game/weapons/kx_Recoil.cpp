/*
 * Turns the pivot each frame by easing its local rotation toward a target built from the rest
 * rotation captured in Awake. AddRecoil only changes angle and speed; OnUpdate does the turning.
 */
#include "game/weapons/kx_Recoil.h"

#include <algorithm>

#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

void kx_Recoil::Awake() {
    m_rest = transform().localRotation();
}

void kx_Recoil::AddRecoil(float amount, float returnSpeed) {
    angle = std::clamp(angle + amount, 0.0f, MaxRecoil);
    speed = returnSpeed;
}

void kx_Recoil::OnUpdate() {
    // Fraction of the remaining gap closed this frame: 0.02 s at speed 2 gives 0.04.
    const float t = static_cast<float>(eng::Time::deltaTime()) * speed;
    const kx_Gun* gun = GunManager ? GunManager->CurrentGun.Get() : nullptr;
    if (gun && gun->isFiring) {
        const eng::Quaternion kicked = m_rest * eng::Quaternion::Euler(eng::Vector3{-angle, 0, 0});
        transform().SetLocalRotation(eng::Quaternion::Slerp(transform().localRotation(), kicked, t));
    } else {
        if (transform().localRotation() != m_rest)
            transform().SetLocalRotation(eng::Quaternion::Slerp(transform().localRotation(), m_rest, t));
        // While returning, the angle is what the pivot shows now (the engine reports 0..360).
        float pitch = transform().localEulerAngles().x;
        if (pitch > 180) pitch -= 360;
        // A shown pitch of 357 becomes -3 and so angle 3, which lets the next shot add to the
        // visible kick.
        angle = std::clamp(-pitch, 0.0f, MaxRecoil);
    }
}
