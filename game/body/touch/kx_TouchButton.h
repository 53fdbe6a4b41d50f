#pragma once
// Binds an on-screen button to one operation of the touch canvas (content names the operation;
// it cannot hold a function). Gameplay buttons act when pressed, so that a tap is never lost to a
// drag; the fire and talk buttons also follow the release.
#include "platform/engine/Component.h"
#include "platform/engine/ui/EventSystem.h"

enum class TouchAction { Fire = 0, Reload, Crouch, Jump, Kit, Pause, Chat, Aim, Talk };

class kx_TouchButton : public eng::Behaviour, public eng::IPointerDownHandler, public eng::IPointerUpHandler {
public:
    TouchAction Action = TouchAction::Fire;

    void OnPointerDown(eng::PointerEventData& data) override;
    void OnPointerUp(eng::PointerEventData& data) override;
};
