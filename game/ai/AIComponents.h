#pragma once
// Content types of the bots: agent, weapon, health, manager, cover points, animation and hit boxes.
namespace eng {
class ComponentRegistry;
}

void RegisterAIComponents(eng::ComponentRegistry& registry);
