/*
 * Small helpers that let account screens read and change widgets without checking them first. Each
 * one tests the reference, and those that need a component then look it up on that same object,
 * not on its children. When either is absent, setters do nothing and getters return false or an
 * empty string.
 */
#include "game/account/AccountUi.h"

#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"

namespace accountui {

void SetActive(const Widget& object, bool active) {
    if (object) object->SetActive(active);
}

bool IsActive(const Widget& object) {
    return object && object->activeSelf();
}

void SetText(const Widget& object, const std::string& text) {
    if (!object) return;
    if (auto* label = object->GetComponent<eng::Text>()) label->text = text;
}

std::string GetText(const Widget& object) {
    if (!object) return {};
    auto* label = object->GetComponent<eng::Text>();
    // An empty result can mean no object, no label or an empty label; callers cannot tell which.
    return label ? label->text : std::string();
}

std::string GetInput(const Widget& object) {
    if (!object) return {};
    auto* field = object->GetComponent<eng::InputField>();
    return field ? field->text() : std::string();
}

void SetInput(const Widget& object, const std::string& text) {
    if (!object) return;
    // Goes through the field's own setter, unlike SetText() above, which writes the label's member
    // directly.
    if (auto* field = object->GetComponent<eng::InputField>()) field->SetText(text);
}

void SetCharacterLimit(const Widget& object, int limit) {
    if (!object) return;
    if (auto* field = object->GetComponent<eng::InputField>()) field->SetCharacterLimit(limit);
}

bool IsOn(const Widget& object) {
    if (!object) return false;
    auto* toggle = object->GetComponent<eng::Toggle>();
    return toggle && toggle->isOn();
}

void SetOn(const Widget& object, bool on) {
    if (!object) return;
    if (auto* toggle = object->GetComponent<eng::Toggle>()) toggle->SetIsOn(on);
}

void SetInteractable(const Widget& object, bool interactable) {
    if (!object) return;
    // Writes the flag, while IsInteractable() below asks the component's method, so the two need
    // not mirror each other.
    if (auto* selectable = object->GetComponent<eng::Selectable>()) selectable->interactable = interactable;
}

bool IsInteractable(const Widget& object) {
    if (!object) return false;
    auto* selectable = object->GetComponent<eng::Selectable>();
    return selectable && selectable->IsInteractable();
}

// A canvas group takes precedence, and the image is tried only when there is none. On an image
// just the alpha changes and its colour stays.
void SetAlpha(const Widget& object, float alpha) {
    if (!object) return;
    if (auto* group = object->GetComponent<eng::CanvasGroup>())
        group->SetAlpha(alpha);
    else if (auto* image = object->GetComponent<eng::Image>())
        image->color.a = alpha;
}

}  // namespace accountui
