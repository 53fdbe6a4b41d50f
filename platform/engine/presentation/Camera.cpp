/*
 * Converts points between world, viewport and screen space for a camera, and finds the cameras of
 * a world. A camera joins its world's list in PresentationObjects at Awake; the static lookups
 * drop dead references from that list and then filter it. Viewport projection depends on aspect(),
 * which falls back to pixelRect(), and the screen conversions go through viewport space.
 * PostProcessing holds on/off flags reached by name and logs their changes.
 */
#include "platform/engine/presentation/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/engine/presentation/PresentationSystems.h"

namespace eng {
namespace {

struct CameraState {
    Ref<Camera> current;
};
const WorldLocal<CameraState> kCameras;

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

}  // namespace

void Camera::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake) PresentationObjects::Of(world()).cameras.emplace_back(this);
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    World* w = World::CurrentOrNull();
    if (!w) return out;
    auto& list = PresentationObjects::Of(*w).cameras;
    // Dead references must go first, because the loop below dereferences each entry without a null
    // check.
    std::erase_if(list, [](const Ref<Camera>& c) { return !c; });
    for (auto& c : list)
        if (c->isActiveAndEnabled()) out.push_back(c.Get());
    // Sorting is stable, so cameras of equal depth keep the order in which they joined the list.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main() {
    World* w = World::CurrentOrNull();
    if (!w) return nullptr;
    auto& list = PresentationObjects::Of(*w).cameras;
    std::erase_if(list, [](const Ref<Camera>& c) { return !c; });
    for (auto& c : list)
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c.Get();
    return nullptr;
}

Camera* Camera::current() {
    World* w = World::CurrentOrNull();
    if (!w) return nullptr;
    Camera* c = kCameras.Get(*w).current.Get();
    // A disabled current camera is passed over but not forgotten: it is returned again once
    // enabled, unless SetupCurrent has replaced it.
    if (c && c->isActiveAndEnabled()) return c;
    return main();
}

void Camera::SetupCurrent(Camera* camera) {
    kCameras->current = Ref<Camera>(camera);
}

core::Rect Camera::pixelRect() const {
    const ScreenState& s = Screen::Of(world());
    // Clamping the edges cuts off what hangs over the screen instead of shifting it: xMin -0.25
    // and xMax 0.5 on an 800 pixel wide screen give 0 to 400.
    const float x0 = std::clamp(rect.xMin(), 0.0f, 1.0f), x1 = std::clamp(rect.xMax(), 0.0f, 1.0f);
    const float y0 = std::clamp(rect.yMin(), 0.0f, 1.0f), y1 = std::clamp(rect.yMax(), 0.0f, 1.0f);
    return core::Rect::MinMaxRect(x0 * s.width, y0 * s.height, x1 * s.width, y1 * s.height);
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    // Zero or less means no override, which is how ResetAspect works. The fallback of 1 for a rect
    // without height avoids a division by zero.
    if (m_aspect > 0) return m_aspect;
    const core::Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Unit scale keeps the object's own scale out of the view, in line with WorldToViewportPoint,
    // which also uses just position and rotation.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3{1, 1, 1}).inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 worldPoint) const {
    const Transform& t = transform();
    const Vector3 v = Quaternion::Inverse(t.rotation()) * (worldPoint - t.position());
    if (orthographic) {
        // The orthographic size is half the view height: with size 5, a point 2.5 above the axis
        // lands at 0.5 + 0.5 * 2.5 / 5 = 0.75.
        return {0.5f + 0.5f * v.x / (orthographicSize * aspect()), 0.5f + 0.5f * v.y / orthographicSize, v.z};
    }
    const float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    // A point in the camera's plane has no projection; keep the result finite.
    const float z = std::fabs(v.z) < 1e-6f ? std::copysign(1e-6f, v.z == 0 ? 1.0f : v.z) : v.z;
    // The view's half height at depth z is z * tanHalf, about 5.77 at depth 10 with a 60 degree
    // field of view, so a point that high maps to y = 1. Behind the camera the negative z mirrors
    // x and y. The returned z is the real depth, not the adjusted one, so callers can still test
    // its sign.
    return {0.5f + 0.5f * v.x / (z * tanHalf * aspect()), 0.5f + 0.5f * v.y / (z * tanHalf), v.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
    const core::Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 sp) const {
    const core::Rect r = pixelRect();
    // An empty rect maps to 0 on that axis rather than dividing by zero.
    return {r.width > 0 ? (sp.x - r.x) / r.width : 0.0f, r.height > 0 ? (sp.y - r.y) / r.height : 0.0f, sp.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    return ViewportToScreenPoint(WorldToViewportPoint(worldPoint));
}

Vector3 Camera::ViewToWorld(Vector3 view) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    // Depth is measured along the camera's forward axis, not along the line to the point. This
    // makes the method undo WorldToViewportPoint; in perspective, depth 0 collapses every viewport
    // point onto the camera's position.
    const float d = vp.z;
    if (orthographic)
        return ViewToWorld(
            {(vp.x * 2 - 1) * orthographicSize * aspect(), (vp.y * 2 - 1) * orthographicSize, d});
    const float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    return ViewToWorld({(vp.x * 2 - 1) * tanHalf * aspect() * d, (vp.y * 2 - 1) * tanHalf * d, d});
}

Vector3 Camera::ScreenToWorldPoint(Vector3 sp) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(sp));
}

core::Ray Camera::ViewportPointToRay(Vector3 vp) const {
    // The ray starts on the near plane, whatever z the caller passed in.
    const Vector3 nearPoint = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    if (orthographic) return core::Ray(nearPoint, transform().forward());
    // Perspective rays fan out from the camera, so the direction runs from its position through
    // the near point. This needs a nonzero nearClipPlane, or both points coincide and no direction
    // is left.
    return core::Ray(nearPoint, nearPoint - transform().position());
}

core::Ray Camera::ScreenPointToRay(Vector3 sp) const {
    return ViewportPointToRay(ScreenToViewportPoint(sp));
}

// ------------------------------------------------------------------------------------------------

const std::vector<std::string>& PostProcessing::EffectNames() {
    static const std::vector<std::string> names{"ambientOcclusion", "motionBlur", "chromaticAberration",
                                                "antialiasing", "bloom"};
    return names;
}

// Returns a pointer into this component, or null for an unknown name. Matching is case sensitive,
// and a new effect needs an entry both here and in EffectNames().
bool* PostProcessing::Find(std::string_view name) {
    if (name == "ambientOcclusion") return &ambientOcclusion;
    if (name == "motionBlur") return &motionBlur;
    if (name == "chromaticAberration") return &chromaticAberration;
    if (name == "antialiasing") return &antialiasing;
    if (name == "bloom") return &bloom;
    return nullptr;
}

bool PostProcessing::SetEffect(std::string_view name, bool on) {
    bool* flag = Find(name);
    if (!flag) {
        core::LogWarning("Unknown post effect '" + std::string(name) + "'");
        return false;
    }
    // Compared before the assignment, so setting a flag to the value it already has leaves no log
    // entry.
    if (*flag != on)
        PresentationLog::Record(*this, "PostProcessing", std::string(name) + (on ? " on" : " off"));
    *flag = on;
    return true;
}

bool PostProcessing::IsEffectEnabled(std::string_view name) const {
    // Find is not const because SetEffect writes through its result; here the flag is just read.
    // An unknown name gives false without a warning.
    return const_cast<PostProcessing*>(this)->Find(name) && *const_cast<PostProcessing*>(this)->Find(name);
}

}  // namespace eng
