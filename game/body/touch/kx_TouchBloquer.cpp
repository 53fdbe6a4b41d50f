/*
 * Passes the pointer ID of a press and its release to the touch helper, and does nothing without a
 * helper.
 */
#include "game/body/touch/kx_TouchBloquer.h"

#include "game/body/touch/kx_TouchHelper.h"

void kx_TouchBloquer::OnPointerDown(eng::PointerEventData& data) {
    if (kx_TouchHelper* helper = kx_TouchHelper::Instance()) helper->Claim(data.pointerId);
}

void kx_TouchBloquer::OnPointerUp(eng::PointerEventData& data) {
    if (kx_TouchHelper* helper = kx_TouchHelper::Instance()) helper->Release(data.pointerId);
}
