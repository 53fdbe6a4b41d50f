/*
 * Routes the press of one on-screen button to the touch helper operation chosen by Action; without
 * a helper, presses and releases do nothing.
 */
#include "game/body/touch/kx_TouchButton.h"

#include "game/body/touch/kx_TouchHelper.h"

void kx_TouchButton::OnPointerDown(eng::PointerEventData&) {
    kx_TouchHelper* h = kx_TouchHelper::Instance();
    if (!h) return;
    switch (Action) {
        case TouchAction::Fire:
            // Set before the click event is raised, so that handlers of OnFireClick already see
            // the button as held.
            h->FireDown = true;
            h->OnFireClicked();
            break;
        case TouchAction::Reload:
            h->OnReloadClicked();
            break;
        case TouchAction::Crouch:
            h->OnCrouchClicked();
            break;
        case TouchAction::Jump:
            h->OnJumpClicked();
            break;
        case TouchAction::Kit:
            h->OnKitClicked();
            break;
        case TouchAction::Pause:
            h->OnPauseClick();
            break;
        case TouchAction::Chat:
            h->OnChat();
            break;
        case TouchAction::Aim:
            h->SetAim();
            break;
        case TouchAction::Talk:
            h->EnableMicro(true);
            break;
    }
}

void kx_TouchButton::OnPointerUp(eng::PointerEventData&) {
    kx_TouchHelper* h = kx_TouchHelper::Instance();
    if (!h) return;
    // Fire and Talk are the two held operations; the others finish with the press.
    if (Action == TouchAction::Fire) h->FireDown = false;
    if (Action == TouchAction::Talk) h->EnableMicro(false);
}
