#pragma once
// The few widget operations the sign-in screens use, on the objects their fields name. Every call
// tolerates a missing object or widget (screens built in tests may leave a field empty).
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace accountui {

using Widget = eng::Ref<eng::GameObject>;

void SetActive(const Widget& object, bool active);
bool IsActive(const Widget& object);
// A text widget on the object.
void SetText(const Widget& object, const std::string& text);
std::string GetText(const Widget& object);
// An input field on the object.
std::string GetInput(const Widget& object);
void SetInput(const Widget& object, const std::string& text);
void SetCharacterLimit(const Widget& object, int limit);
// A toggle on the object.
bool IsOn(const Widget& object);
void SetOn(const Widget& object, bool on);
// A button on the object.
void SetInteractable(const Widget& object, bool interactable);
bool IsInteractable(const Widget& object);
// The opacity of a canvas group on the object (0 to 1).
void SetAlpha(const Widget& object, float alpha);

}  // namespace accountui
