#pragma once
// Content types of the match HUD.
namespace eng {
class ComponentRegistry;
}

void RegisterHudComponents(eng::ComponentRegistry& registry);
