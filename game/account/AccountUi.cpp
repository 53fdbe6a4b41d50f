#include "game/account/AccountUi.h"

namespace accountui {

void SetActive(const Widget& object, bool active) {
    if (object) object->SetActive(active);
}

bool IsActive(const Widget& object) { return object && object->activeSelf(); }

void SetText(const Widget&, const std::string&) {}
std::string GetText(const Widget&) { return {}; }
std::string GetInput(const Widget&) { return {}; }
void SetInput(const Widget&, const std::string&) {}
void SetCharacterLimit(const Widget&, int) {}
bool IsOn(const Widget&) { return false; }
void SetOn(const Widget&, bool) {}
void SetInteractable(const Widget&, bool) {}
bool IsInteractable(const Widget&) { return false; }
void SetAlpha(const Widget&, float) {}

}  // namespace accountui
