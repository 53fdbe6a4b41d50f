#pragma once
// Content names of the input enums (key codes for key fields of game components).
namespace eng {

class ComponentRegistry;

void RegisterInputComponents(ComponentRegistry& registry);

}  // namespace eng
