/*
 * Turns the usable finger's per-frame movement into look input, which GetInput scales: 10 pixels
 * at sensitivity 2 and a 0.02 s frame give 0.4.
 */
#include "game/body/touch/kx_TouchPad.h"

#include "game/body/touch/kx_TouchHelper.h"
#include "platform/engine/Time.h"

kx_TouchPad* kx_TouchPad::Instance() {
    return s_instance.Get();
}

eng::Vector2 kx_TouchPad::GetInput(float sensitivity) {
    kx_TouchPad* pad = Instance();
    if (!pad) return {};
    const float dt = static_cast<float>(eng::Time::deltaTime());
    return {pad->Horizontal * sensitivity * dt, pad->Vertical * sensitivity * dt};
}

void kx_TouchPad::Update() {
    m_TouchID = kx_TouchHelper::GetUsableTouch();
    if (m_TouchID == -1) return;
    for (const eng::Touch& t : eng::Input::touches()) {
        if (t.fingerId != m_TouchID) continue;
        m_Touch = t;
        if (t.phase == eng::TouchPhase::Moved) {
            Horizontal = t.deltaPosition.x;
            Vertical = t.deltaPosition.y;
        } else {
            // A finger that rests on the screen must give zero, or its last movement would keep
            // turning the view.
            Horizontal = 0;
            Vertical = 0;
        }
        return;
    }
}
