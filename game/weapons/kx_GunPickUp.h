#pragma once
// One weapon lying in the map: the local player takes it with E (or the HUD's take button) while
// inside its trigger, or, in Raycast mode, while also looking at it.
#include "game/core/kx_GameBehaviour.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/Ref.h"

namespace net {
class NetworkView;
}

enum class DetectMode { Raycast = 0, Trigger = 1 };

class kx_GunPickUp : public kx_GameBehaviour {
public:
    int GunID = 0;
    DetectMode m_DetectMode = DetectMode::Trigger;
    bool PickupOnCollide = false;
    bool SentPickup = false;
    bool AutoDestroy = false;
    float DestroyIn = 15;
    bool Into = false;
    m_Info Info;
    bool Equiped = false;
    bool isFocus = false;
    int uniqueLocal = 0;
    eng::Ref<net::NetworkView> localPlayerIn;

    void Start() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnTriggerEnter(phys::Collider& other) override;
    void OnTriggerExit(phys::Collider& other) override;

    void Pickup();
    void FocusThis(bool focus);

    // Seconds after the start before the pick-up reacts to bodies.
    static constexpr double kArmDelay = 2;

private:
    void Leave();
};

// The local camera's focus ray for pick-ups in Raycast mode.
class kx_CameraRay : public kx_GameBehaviour {
public:
    int CheckFrameRate = 5;
    float DistanceCheck = 2;
    int DetectLayers = -1;
    eng::Ref<kx_GunPickUp> Focused;
    std::vector<int> activers;
    bool Checking = false;

    static kx_CameraRay* Instance();
    void SetActiver(bool add, int id);
    void OnUpdate() override;

private:
    int m_frame = 0;
};
