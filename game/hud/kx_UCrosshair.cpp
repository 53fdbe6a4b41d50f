/*
 * Drives the crosshair and hit marker as small animations over UI state. Awake records the
 * authored size, position and rotation, events such as OnFire, OnAim and OnHit set flags or jump a
 * size, and OnUpdate then eases everything back toward its target each frame. Awake must therefore
 * run before the events, or the built-in default sizes are used. The selected shape supplies the
 * sizes, and a static one switches scaling, fading and pulsing off.
 */
#include "game/hud/kx_UCrosshair.h"

#include "platform/core/Mathf.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

using core::Vector2;

namespace {
// One cached reference per world. Instance tests it before use and searches again when it no
// longer refers to an object.
const eng::WorldLocal<eng::Ref<kx_UCrosshair>> s_instance;
}

// ----------------------------------------------------------------------------------------- shapes

void kx_UCrosshairInfo::Awake() {
    // Both lists are emptied first so a repeated call cannot double them. They are filled in step:
    // entry i of defaultsColors belongs to entry i of m_Graphics, which SetDefaultColors relies
    // on.
    m_Graphics.clear();
    defaultsColors.clear();
    for (eng::Graphic* g : GetComponentsInChildren<eng::Graphic>(true)) {
        m_Graphics.emplace_back(g);
        defaultsColors.push_back(g->color);
    }
}

void kx_UCrosshairInfo::SetColor(core::Color c, float speed) {
    for (auto& g : m_Graphics)
        if (g) g->CrossFadeColor(c, speed, true, true);
}

void kx_UCrosshairInfo::SetDefaultColors(float speed) {
    // Before Awake both lists are empty and nothing happens. A picture that is gone is skipped
    // without shifting the pairing.
    for (size_t i = 0; i < m_Graphics.size() && i < defaultsColors.size(); ++i)
        if (m_Graphics[i]) m_Graphics[i]->CrossFadeColor(defaultsColors[i], speed, true, true);
}

// -------------------------------------------------------------------------------------- crosshair

kx_UCrosshair* kx_UCrosshair::Instance(bool warn) {
    // A reference to the world's slot, not a copy, so the assignment below updates the cache.
    eng::Ref<kx_UCrosshair>& cached = s_instance.Get();
    if (cached) return cached.Get();
    std::vector<kx_UCrosshair*> all = eng::World::Current().FindObjectsOfType<kx_UCrosshair>();
    if (all.empty()) {
        if (warn) eng::Debug::LogWarning("There are not an cross hair in this scene!");
        return nullptr;
    }
    // Logged even when `warn` is false, but only when a search runs; later calls return the cached
    // crosshair silently.
    if (all.size() > 1)
        eng::Debug::LogWarning(
            "There are 2 or more cross hair in this scene, if you use multiple cross hair, get the reference "
            "manually instead of by singleton!");
    cached = eng::Ref<kx_UCrosshair>(all.front());
    return cached.Get();
}

void kx_UCrosshair::Awake() {
    // The authored layout becomes the rest state that Reset, OnUpdate and OnFire work from, so it
    // has to be read before any of them changes the root.
    if (RootContent) {
        m_restSize = RootContent->sizeDelta;
        m_restPosition = RootContent->anchoredPosition;
        m_restRotation = RootContent->transform().localEulerAngles().z;
        // A group assigned in the content wins; otherwise the one on the root is used, and with
        // neither the fade is skipped.
        if (!CrossAlpha)
            CrossAlpha = eng::Ref<eng::CanvasGroup>(RootContent->GetComponent<eng::CanvasGroup>());
    }
    if (HitMarkerRoot) {
        m_hitRestSize = HitMarkerRoot->sizeDelta;
        if (!m_HitAlpha)
            m_HitAlpha = eng::Ref<eng::CanvasGroup>(HitMarkerRoot->GetComponent<eng::CanvasGroup>());
        for (eng::Graphic* g : HitMarkerRoot->GetComponentsInChildren<eng::Graphic>(true))
            g->color = HitMarkerColor;
    }
    if (m_HitAlpha) m_HitAlpha->SetAlpha(0);
    // A value of 1 means the marker animation is finished, so OnUpdate leaves the hidden marker
    // alone until OnHit sets it to 0.
    hitDuration = 1;
}

void kx_UCrosshair::OnLocalDeath() {
    isAim = false;
    isCrouch = false;
}

bool kx_UCrosshair::IsStaticShape() const {
    // An index outside the list or an empty slot counts as not static, so the crosshair still
    // animates using the rest size.
    if (currentCross < 0 || currentCross >= static_cast<int>(Crosshairs.size())) return false;
    const auto& shape = Crosshairs[static_cast<size_t>(currentCross)];
    return shape && shape->isStatic;
}

Vector2 kx_UCrosshair::CrouchVector() const {
    return isCrouch ? Vector2{OnCrouchReduce, OnCrouchReduce} : Vector2{0, 0};
}

void kx_UCrosshair::Show(bool show) {
    // While blocked, requests to hide are ignored as well as requests to show; the root keeps its
    // current state.
    if (m_block || !RootContent) return;
    RootContent->gameObject().SetActive(show);
}

void kx_UCrosshair::Change(int id) {
    if (id < 0) {
        eng::Debug::LogWarning("the crosshair id can not be negative!");
        return;
    }
    if (id >= static_cast<int>(Crosshairs.size())) {
        eng::Debug::LogWarning("the id is more bigger that cross hair list length!");
        return;
    }
    // Set only after both range checks, so a rejected id keeps the previous shape. An empty slot
    // is accepted, and then no shape is visible.
    currentCross = id;
    for (auto& shape : Crosshairs)
        if (shape) shape->gameObject().SetActive(false);
    if (auto& shape = Crosshairs[static_cast<size_t>(id)]) {
        shape->gameObject().SetActive(true);
        // OnUpdate skips static shapes, so the size left by the previous shape would stay for good
        // without this. Other shapes ease to their size by themselves.
        if (shape->isStatic) Reset();
    }
}

void kx_UCrosshair::Reset() {
    if (!RootContent) return;
    // The conditional yields a temporary reference object, which the const reference keeps alive
    // to the end of the method.
    const auto& shape = currentCross >= 0 && currentCross < static_cast<int>(Crosshairs.size())
                            ? Crosshairs[static_cast<size_t>(currentCross)]
                            : eng::Ref<kx_UCrosshairInfo>();
    RootContent->sizeDelta = shape ? Vector2{shape->NormalScaleAmount, shape->NormalScaleAmount} : m_restSize;
    RootContent->anchoredPosition = m_restPosition;
    // Only z is put back; x and y keep their current angles.
    eng::Vector3 euler = RootContent->transform().localEulerAngles();
    euler.z = m_restRotation;
    RootContent->transform().SetLocalEulerAngles(euler);
}

void kx_UCrosshair::OnUpdate() {
    const float udt = static_cast<float>(eng::Time::unscaledDeltaTime());
    const float dt = static_cast<float>(eng::Time::deltaTime());
    if (RootContent && !IsStaticShape()) {
        const auto& shape = currentCross >= 0 && currentCross < static_cast<int>(Crosshairs.size())
                                ? Crosshairs[static_cast<size_t>(currentCross)]
                                : eng::Ref<kx_UCrosshairInfo>();
        // With a rest size of 40, an aimed size of 20 and a crouch reduction of 8, the target is
        // 40 standing, 32 crouching, 20 aiming and 12 doing both.
        Vector2 target =
            isAim && shape ? Vector2{shape->OnAimScaleAmount, shape->OnAimScaleAmount} : m_restSize;
        target = target - CrouchVector();
        // Size uses unscaled time and keeps easing when the game is slowed or paused, while the
        // alpha below follows scaled time. At ScaleLerp 5 and a 0.02 s frame, a tenth of the
        // remaining distance is covered.
        RootContent->sizeDelta = Vector2::Lerp(RootContent->sizeDelta, target, udt * ScaleLerp);
        if (CrossAlpha)
            CrossAlpha->SetAlpha(core::Mathf::Lerp(CrossAlpha->alpha(), isAim ? 0.0f : 1.0f, dt * 8));
    }
    if (hitDuration < 1 && HitMarkerRoot) {
        const Vector2 target{IncreaseAmount, IncreaseAmount};
        // The elapsed fraction is applied to the current value, so the change speeds up as it
        // goes. With Duration 1 and frames of 0.25 s the factors are 0, 0.25 and 0.5, giving
        // alphas of 1, 0.75 and 0.375.
        HitMarkerRoot->sizeDelta = Vector2::Lerp(HitMarkerRoot->sizeDelta, target, hitDuration);
        if (m_HitAlpha) m_HitAlpha->SetAlpha(core::Mathf::Lerp(m_HitAlpha->alpha(), 0.0f, hitDuration));
        hitDuration += Duration > 0 ? udt / Duration : 1.0f;
    }
}

void kx_UCrosshair::OnFire() {
    if (IsStaticShape() || !RootContent) return;
    const double now = eng::Time::time();
    // Limits the pulse rate: with OnFireScaleRate 0.1, a pulse at 2.0 s makes shots before 2.1 s
    // leave the size alone and go uncounted.
    if (now < lastTimeFire) return;
    const auto& shape = currentCross >= 0 && currentCross < static_cast<int>(Crosshairs.size())
                            ? Crosshairs[static_cast<size_t>(currentCross)]
                            : eng::Ref<kx_UCrosshairInfo>();
    const float pulse = shape ? shape->OnFireScaleAmount : m_restSize.x * 1.5f;
    // Jumps straight to the pulse size; OnUpdate shrinks it again. By default that is 60, or 52
    // while crouching.
    RootContent->sizeDelta = Vector2{pulse, pulse} - CrouchVector();
    lastTimeFire = now + OnFireScaleRate;
    ++m_pulses;
}

void kx_UCrosshair::OnAim(bool aim) {
    if (!IsStaticShape()) isAim = aim;
}

void kx_UCrosshair::OnCrouch(bool crouch) {
    if (!IsStaticShape()) isCrouch = crouch;
}

void kx_UCrosshair::OnHit() {
    ++m_hitMarkers;
    // Restarts the animation even if one is running. The size and alpha are restored too, since
    // the previous run left them grown and faded.
    hitDuration = 0;
    if (HitMarkerRoot) HitMarkerRoot->sizeDelta = m_hitRestSize;
    if (m_HitAlpha) m_HitAlpha->SetAlpha(1);
}

// Only authored settings are registered. Aim, crouch, timers and the captured rest values are
// runtime state.
void RegisterCrosshairTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_UCrosshairInfo>("kx_UCrosshairInfo")
        .Field("isStatic", &kx_UCrosshairInfo::isStatic)
        .Field("NormalScaleAmount", &kx_UCrosshairInfo::NormalScaleAmount)
        .Field("OnFireScaleAmount", &kx_UCrosshairInfo::OnFireScaleAmount)
        .Field("OnAimScaleAmount", &kx_UCrosshairInfo::OnAimScaleAmount);
    reg.Component<kx_UCrosshair>("kx_UCrosshair")
        .Field("ScaleLerp", &kx_UCrosshair::ScaleLerp)
        .Field("OnFireScaleRate", &kx_UCrosshair::OnFireScaleRate)
        .Field("OnCrouchReduce", &kx_UCrosshair::OnCrouchReduce)
        .Field("Duration", &kx_UCrosshair::Duration)
        .Field("IncreaseAmount", &kx_UCrosshair::IncreaseAmount)
        .Field("HitMarkerColor", &kx_UCrosshair::HitMarkerColor)
        .Field("Crosshairs", &kx_UCrosshair::Crosshairs)
        .Field("RootContent", &kx_UCrosshair::RootContent)
        .Field("HitMarkerRoot", &kx_UCrosshair::HitMarkerRoot)
        .Field("CrossAlpha", &kx_UCrosshair::CrossAlpha)
        .Field("m_HitAlpha", &kx_UCrosshair::m_HitAlpha);
}
