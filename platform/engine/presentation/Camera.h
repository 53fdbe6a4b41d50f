#pragma once
// A view into the world: projection settings, the main and current cameras, and the conversions
// between world, viewport (0..1, origin lower-left) and screen (pixels) coordinates. The camera looks
// along its transform's +Z; a point behind it projects with a negative z.
#include <string>
#include <vector>

#include "platform/core/Ray.h"
#include "platform/core/Rect.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Camera final : public Behaviour {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // higher draws later (on top)
    bool orthographic = false;
    float orthographicSize = 5;
    int cullingMask = -1;
    core::Rect rect{0, 0, 1, 1};  // normalised viewport on the screen

    // The first enabled camera tagged "MainCamera", or nullptr.
    static Camera* main();
    // The camera made current by SetupCurrent (while it is alive and enabled), else the main one.
    static Camera* current();
    static void SetupCurrent(Camera* camera);
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    // Width over height of the camera's part of the screen, unless set.
    float aspect() const;
    void SetAspect(float aspect) { m_aspect = aspect; }
    void ResetAspect() { m_aspect = 0; }
    int pixelWidth() const;
    int pixelHeight() const;
    core::Rect pixelRect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // `viewport.z` / `screen.z` is the distance in front of the camera.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    core::Ray ViewportPointToRay(Vector3 viewport) const;
    core::Ray ScreenPointToRay(Vector3 screen) const;

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    Vector3 ViewToWorld(Vector3 view) const;
    float m_aspect = 0;
};

// Switchable image effects of a camera. The five the game uses are members; SetEffect and
// IsEffectEnabled reach them by name ("ambientOcclusion", "motionBlur", "chromaticAberration",
// "antialiasing", "bloom").
class PostProcessing final : public Behaviour {
public:
    bool ambientOcclusion = true;
    bool motionBlur = true;
    bool chromaticAberration = true;
    bool antialiasing = true;
    bool bloom = true;

    // False (with a warning) for an unknown effect name.
    bool SetEffect(std::string_view name, bool on);
    bool IsEffectEnabled(std::string_view name) const;
    static const std::vector<std::string>& EffectNames();

private:
    bool* Find(std::string_view name);
};

}  // namespace eng
