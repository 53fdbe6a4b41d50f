#pragma once
// Content names of the UI widgets and their fields.
namespace eng {

class ComponentRegistry;

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace eng
