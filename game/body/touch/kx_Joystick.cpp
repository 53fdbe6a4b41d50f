/*
 * Turns one finger's position on the background into a movement vector and moves the stick picture
 * to match. A press claims the stick through lastId, drags of that pointer update _inputVector,
 * and its release frees the stick and lets Update glide the picture home. Without StickRect, Start
 * disables the component and presses are ignored.
 */
#include "game/body/touch/kx_Joystick.h"

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

kx_Joystick* kx_Joystick::Instance() {
    return s_instance.Get();
}

void kx_Joystick::Start() {
    if (!StickRect) {
        eng::Debug::LogError("Please add the stick for joystick work!.");
        SetEnabled(false);
        return;
    }
    backImage = eng::Ref<eng::Image>(GetComponent<eng::Image>());
    stickImage = eng::Ref<eng::Image>(StickRect->GetComponent<eng::Image>());
    Fade(NormalColor, 0.1f);
}

void kx_Joystick::Fade(core::Color color, float duration) {
    if (eng::Image* back = backImage.Get()) back->CrossFadeColor(color, duration, true, true);
    if (eng::Image* stick = stickImage.Get()) stick->CrossFadeColor(color, duration, true, true);
}

void kx_Joystick::OnPointerDown(eng::PointerEventData& data) {
    if (!enabled() || lastId != -2) return;
    // Claimed before OnDrag is called, because OnDrag refuses pointers other than lastId; -2 means
    // no finger holds the stick.
    lastId = data.pointerId;
    m_returning = false;
    OnDrag(data);
    Fade(PressColor, Duration);
}

void kx_Joystick::OnDrag(eng::PointerEventData& data) {
    if (!enabled() || data.pointerId != lastId) return;
    auto* back = GetComponent<eng::RectTransform>();
    eng::Vector2 local;
    if (!back ||
        !eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*back, data.position, nullptr, local))
        return;
    const core::Rect r = back->rect();
    if (r.width <= 0 || r.height <= 0) return;
    // Local coordinates are from the pivot; measured from the lower-left corner they span the size.
    const float u = (local.x - r.x) / r.width;
    const float v = (local.y - r.y) / r.height;
    // Maps 0..1 to -1..1. A press at u = 0.75, v = 1 gives (0.5, 1), length 1.12, shortened to
    // about (0.45, 0.89), so diagonals are no faster.
    eng::Vector3 input{2 * u - 1, 0, 2 * v - 1};
    if (input.magnitude() > 1) input = input.normalized();
    _inputVector = input;
    if (eng::RectTransform* stick = StickRect.Get())
        stick->anchoredPosition = {input.x * r.width * EdgeWidth, input.z * r.height * EdgeWidth};
}

// Does not ask enabled(), so a finger lifted after the stick was disabled still frees it and
// clears the vector.
void kx_Joystick::OnPointerUp(eng::PointerEventData& data) {
    if (data.pointerId != lastId) return;
    lastId = -2;
    _inputVector = {};
    if (eng::RectTransform* stick = StickRect.Get()) {
        // Requiring a positive Duration matters because Update divides by it.
        if (SmoothReturn && Duration > 0)
            m_returning = true;
        else
            stick->anchoredPosition = {};
    }
    Fade(NormalColor, Duration);
}

void kx_Joystick::Update() {
    if (!m_returning) return;
    eng::RectTransform* stick = StickRect.Get();
    const float dt = static_cast<float>(eng::Time::unscaledDeltaTime());
    if (!stick || dt <= 0) return;
    const core::Rect r =
        GetComponent<eng::RectTransform>() ? GetComponent<eng::RectTransform>()->rect() : core::Rect{};
    // Covers the largest travel (a corner) in Duration.
    const float step = (r.width + r.height) * EdgeWidth / Duration * dt;
    eng::Vector2 p = stick->anchoredPosition;
    const float left = p.magnitude();
    // Snapping to the centre prevents overshoot and also catches left = 0, which the division
    // below could not take.
    if (left <= step) {
        stick->anchoredPosition = {};
        m_returning = false;
    } else {
        stick->anchoredPosition = p * ((left - step) / left);
    }
}
