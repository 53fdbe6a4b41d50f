/*
 * Gives graphics their rectangle, their fading tint and the plain values that text and images
 * show. A cross-fade only records its start, target and length and puts the graphic on the world's
 * fading list; later AdvanceFade calls move the tint until the time is used up.
 */
#include "platform/engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/UiObjects.h"

namespace eng {

void Graphic::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake && !GetComponent<RectTransform>())
        gameObject().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>();
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    if (!useAlpha) target.a = m_tint.a;
    // The negated test also sends a NaN duration here, so the tint jumps at once.
    if (!(duration > 0)) {
        m_tint = target;
        m_fadeDuration = 0;
        return;
    }
    const bool listed = m_fadeDuration > 0;  // a new fade replaces the running one
    // Starts from the tint as it stands, so a fade begun halfway through another doesn't jump.
    m_fadeFrom = m_tint;
    m_fadeTo = target;
    m_fadeDuration = duration;
    m_fadeElapsed = 0;
    m_fadeUnscaled = ignoreTimeScale;
    if (!listed) UiObjects::Of(world()).fading.emplace_back(this);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    Color target = m_tint;
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

void Graphic::AdvanceFade(double dt, double unscaledDt) {
    if (m_fadeDuration <= 0) return;
    m_fadeElapsed += m_fadeUnscaled ? unscaledDt : dt;
    // 0.3 s into a 1.2 s fade gives t = 0.25; the cap stops a long frame overshooting.
    const float t = static_cast<float>(std::min(1.0, m_fadeElapsed / m_fadeDuration));
    m_tint = Color::Lerp(m_fadeFrom, m_fadeTo, t);
    if (t >= 1) m_fadeDuration = 0;
}

std::string Text::PlainText() const {
    return supportRichText ? RichText::Plain(text) : text;
}

void Image::SetFillAmount(float amount) {
    // NaN or infinity leaves the old amount.
    if (std::isfinite(amount)) m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace eng
