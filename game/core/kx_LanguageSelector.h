/*
 * Declares the component that ties a drop-down to the language table and keeps its change
 * subscription until it is destroyed.
 */
#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace eng {
class Dropdown;
}

// The settings drop-down of languages.
class kx_LanguageSelector : public eng::Behaviour {
public:
    eng::Ref<eng::Dropdown> m_Dropdown;

    void Awake() override;
    void OnDestroy() override;

private:
    eng::SubscriptionId m_subscription = 0;
};
