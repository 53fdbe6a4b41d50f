#pragma once
// Widgets a player acts on: buttons, toggles (with groups) and sliders. Interaction needs the widget
// interactable, active and enabled, and every canvas group above it interactable.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/EventSystem.h"

namespace eng {

class Graphic;
class RectTransform;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;

    bool IsInteractable() const;
    SelectionState currentSelectionState() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;

protected:
    bool m_pressed = false;
    bool m_hovered = false;
};

class Button final : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    // A press by a driver; false (and nothing raised) when the button can not be used now.
    bool Click();
    void OnPointerClick(PointerEventData& data) override;
};

class Toggle;

class ToggleGroup final : public Behaviour {
public:
    bool allowSwitchOff = false;
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Turns the other toggles of the group off.
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    std::vector<Toggle*> Toggles() const;

private:
    std::vector<Ref<Toggle>> m_toggles;
};

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;  // the check mark, enabled while on

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return m_group.Get(); }
    void SetGroup(ToggleGroup* group);
    // A press by a driver: flips the toggle when it can be used; false otherwise.
    bool Click();
    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool m_isOn = false;
    Ref<ToggleGroup> m_group;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable, public IDragHandler {
public:
    Event<float> onValueChanged;
    SliderDirection direction = SliderDirection::LeftToRight;

    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    bool wholeNumbers() const { return m_whole; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);
    float value() const { return m_value; }
    // Clamped to [min, max] (rounded with whole numbers); raises onValueChanged when it changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float v, bool notify);
    void SetFromPointer(Vector2 screenPoint);
    float m_min = 0, m_max = 1, m_value = 0;
    bool m_whole = false;
};

}  // namespace eng
