#pragma once
// On every control that must not turn the view: the finger pressing it is claimed until it lifts.
#include "platform/engine/Component.h"
#include "platform/engine/ui/EventSystem.h"

class kx_TouchBloquer : public eng::Behaviour,
                        public eng::IPointerDownHandler,
                        public eng::IPointerUpHandler {
public:
    void OnPointerDown(eng::PointerEventData& data) override;
    void OnPointerUp(eng::PointerEventData& data) override;
};
