/*
 * Turns pointer events and direct calls into state changes of buttons, toggles and sliders.
 * Clicks, presses and drags have to pass IsInteractable; the value setters do not. Toggle and
 * slider values change only in a private Set, which ignores a value equal to the current one and
 * raises onValueChanged only when asked. A toggle and its group call each other: Set tells the
 * group, and the group calls Set on the others.
 */
#include "platform/engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace eng {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

// The first match wins: disabled hides everything else, a press outranks selection, and selection
// outranks hovering.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pressed) return SelectionState::Pressed;
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject())
        return SelectionState::Selected;
    return m_hovered ? SelectionState::Highlighted : SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) m_pressed = true;
}
void Selectable::OnPointerUp(PointerEventData&) {
    // Cleared without asking IsInteractable, so a widget disabled during a press does not stay
    // pressed.
    m_pressed = false;
}
void Selectable::OnPointerEnter(PointerEventData&) {
    m_hovered = true;
}
void Selectable::OnPointerExit(PointerEventData&) {
    m_hovered = false;
}

// ------------------------------------------------------------------------------------------ Button

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Raise();
    return true;
}

void Button::OnPointerClick(PointerEventData&) {
    Click();
}

// ------------------------------------------------------------------------------------- ToggleGroup

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    for (auto& t : m_toggles)
        if (t.Get() == &toggle) return;
    m_toggles.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    // Entries whose toggle no longer exists go at the same time.
    std::erase_if(m_toggles, [&](const Ref<Toggle>& t) { return !t || t.Get() == &toggle; });
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (auto& t : m_toggles)
        if (t) out.push_back(t.Get());
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    // Toggles returns a fresh vector, so a callback that joins or leaves the group does not change
    // the list this loop walks.
    for (Toggle* t : Toggles())
        if (t != &toggle && t->isOn()) t->Set(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : Toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool keep = allowSwitchOff;
    // With switching off forbidden, Set would refuse to turn off the last toggle, so the rule is
    // lifted for the loop and put back afterwards.
    allowSwitchOff = true;
    for (Toggle* t : Toggles()) t->Set(false, sendCallback);
    allowSwitchOff = keep;
}

// ------------------------------------------------------------------------------------------ Toggle

void Toggle::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake && m_group) m_group->RegisterToggle(*this);
    if (event == LifecycleEvent::Destroy && m_group) m_group->UnregisterToggle(*this);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (m_group) m_group->UnregisterToggle(*this);
    m_group = Ref<ToggleGroup>(g);
    if (g) {
        g->RegisterToggle(*this);
        // A toggle that is already on when it joins takes over, and the others go off.
        if (m_isOn) g->NotifyToggleOn(*this);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (on == m_isOn) return;
    // The last toggle on in a group that must keep one stays on.
    if (!on && m_group && !m_group->allowSwitchOff && m_group->ActiveToggles().size() == 1) return;
    // Stored before the group is told: with toggle A on and B being turned on, ActiveToggles then
    // counts two, so A may go off even when the group must keep one. The other toggles' events are
    // raised before this one's.
    m_isOn = on;
    if (Graphic* g = graphic.Get()) g->SetEnabled(on);
    if (on && m_group) m_group->NotifyToggleOn(*this, notify);
    if (notify) onValueChanged.Raise(on);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    Set(!m_isOn, true);
    return true;
}

void Toggle::OnPointerClick(PointerEventData&) {
    Click();
}

// ------------------------------------------------------------------------------------------ Slider

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v)) return;
    m_min = v;
    // Runs the current value through the new range again: value 2 with a new minimum of 5 and a
    // maximum of 10 becomes 5 and raises the event.
    Set(m_value, true);
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v)) return;
    m_max = v;
    Set(m_value, true);
}

void Slider::SetWholeNumbers(bool whole) {
    m_whole = whole;
    Set(m_value, true);
}

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) {
        core::LogWarning("Slider on '" + gameObject().name() + "' ignored a value that is not a number");
        return;
    }
    // Sorted because min may be above max; a slider from 10 down to 0 clamps to between 0 and 10.
    const float lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    float c = std::clamp(v, lo, hi);
    if (m_whole) c = std::clamp(std::round(c), std::ceil(lo), std::floor(hi));
    if (c == m_value) return;
    m_value = c;
    if (notify) onValueChanged.Raise(c);
}

void Slider::SetValue(float v) {
    Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (m_max == m_min) return 0;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    SetValue(m_min + (m_max - m_min) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::SetFromPointer(Vector2 p) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || !IsInteractable()) return;
    const core::Rect r = rt->ScreenRect();
    // For a slider at x 100 and 200 wide, a pointer at x 150 gives 0.25 left to right and 0.75
    // right to left. A rectangle without extent along the slider gives 0, and positions past the
    // ends are clamped in SetNormalizedValue.
    float t = 0;
    switch (direction) {
        case SliderDirection::LeftToRight:
            t = r.width > 0 ? (p.x - r.x) / r.width : 0;
            break;
        case SliderDirection::RightToLeft:
            t = r.width > 0 ? 1 - (p.x - r.x) / r.width : 0;
            break;
        case SliderDirection::BottomToTop:
            t = r.height > 0 ? (p.y - r.y) / r.height : 0;
            break;
        case SliderDirection::TopToBottom:
            t = r.height > 0 ? 1 - (p.y - r.y) / r.height : 0;
            break;
    }
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
    SetFromPointer(data.position);
}

}  // namespace eng
