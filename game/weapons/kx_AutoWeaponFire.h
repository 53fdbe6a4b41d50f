#pragma once
// The automatic fire aid on the HUD: resting the crosshair on an enemy fills a bar for
// WaitToFireTime seconds, after which it answers "fire" on every frame while the crosshair stays on
// target (the weapon's own pacing still applies). A team-mate never fills the bar.
#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/Ref.h"

namespace eng {
class Camera;
class GameObject;
class Image;
}  // namespace eng

class kx_AutoWeaponFire : public kx_GameBehaviour {
public:
    float WaitToFireTime = 1;
    float ViewRange = 50;
    float SniperRangeMultiplier = 3;
    eng::Ref<eng::GameObject> BarUI;
    eng::Ref<eng::Image> BarImage;
    eng::Ref<eng::Camera> PlayerCamera;
    bool HitSome = false;
    float waitTime = 0;
    kx_GunInfo ActualGun;
    double LastOverTime = 0;

    static kx_AutoWeaponFire* Instance();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // This frame's verdict: true to fire.
    bool Fire();
    void ResetAim();
    void OnChangeWeapon(int gunId);
};
