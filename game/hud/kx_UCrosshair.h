#pragma once
// The screen crosshair of a map scene (one per scene, reached through Instance). The weapon in hand
// picks a shape; every frame the shape's root eases toward its rest or aimed size, narrows while
// crouching and fades while aiming; shots pulse it, and a hit on a player or bot shows the hit
// marker. Everything is UI state that tests read back.
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/engine/Ref.h"

namespace eng {
class CanvasGroup;
class ComponentRegistry;
class Graphic;
class RectTransform;
}  // namespace eng

// One crosshair shape: a picture group under the crosshair's root.
class kx_UCrosshairInfo : public eng::Behaviour {
public:
    bool isStatic = false;  // never scales, fades or pulses
    float NormalScaleAmount = 40;
    float OnFireScaleAmount = 60;
    float OnAimScaleAmount = 20;
    std::vector<eng::Ref<eng::Graphic>> m_Graphics;  // every picture of the shape, inactive ones too
    std::vector<core::Color> defaultsColors;

    void Awake() override;
    // Every picture cross-fades to `c` (or back to its colour at wake) over `speed` seconds of real time.
    void SetColor(core::Color c, float speed);
    void SetDefaultColors(float speed);
};

class kx_UCrosshair : public kx_GameBehaviour {
public:
    float ScaleLerp = 5;
    float OnFireScaleRate = 0.1f;
    float OnCrouchReduce = 8;
    float Duration = 1;
    float IncreaseAmount = 25;
    core::Color HitMarkerColor = core::Color::red;
    std::vector<eng::Ref<kx_UCrosshairInfo>> Crosshairs;
    eng::Ref<eng::RectTransform> RootContent;
    eng::Ref<eng::RectTransform> HitMarkerRoot;
    bool isAim = false, isCrouch = false;
    int currentCross = 0;
    double lastTimeFire = 0;
    eng::Ref<eng::CanvasGroup> CrossAlpha, m_HitAlpha;
    float hitDuration = 1;

    // The scene's crosshair; with none a warning is logged (unless `warn` is false) and nullptr
    // returned, with several the first is used (and a warning logged).
    static kx_UCrosshair* Instance(bool warn = true);

    void Awake() override;
    void OnUpdate() override;

    bool Block() const { return m_block; }
    void SetBlock(bool block) { m_block = block; }
    void Show(bool show);
    void Change(int id);
    void Reset();
    void OnFire();
    void OnAim(bool aim);
    void OnCrouch(bool crouch);
    void OnHit();
    // The local player died: aiming and crouching end (the weapons' HUD follows the event).
    void OnLocalDeath();

    // Hit markers started, pulses shown (for the report and tests).
    int HitMarkers() const { return m_hitMarkers; }
    int Pulses() const { return m_pulses; }
    core::Vector2 RestSize() const { return m_restSize; }
    bool IsStaticShape() const;

private:
    core::Vector2 CrouchVector() const;
    bool m_block = false;
    core::Vector2 m_restSize{40, 40}, m_restPosition;
    core::Vector2 m_hitRestSize{10, 10};
    float m_restRotation = 0;
    int m_hitMarkers = 0;
    int m_pulses = 0;
};

void RegisterCrosshairTypes(eng::ComponentRegistry& registry);
