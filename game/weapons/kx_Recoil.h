#pragma once
// The recoil pivot above the camera: each shot kicks its angle up (clamped to MaxRecoil); while the
// weapon fires the pivot pitches toward -angle, otherwise it returns to rest.
#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

class kx_Gun;
class kx_GunManager;

class kx_Recoil : public kx_GameBehaviour {
public:
    float MaxRecoil = 5;
    float angle = 0;
    float speed = 2;
    eng::Ref<kx_GunManager> GunManager;

    void Awake() override;
    void OnUpdate() override;
    void AddRecoil(float amount, float returnSpeed);

private:
    eng::Quaternion m_rest = eng::Quaternion::identity;
};
