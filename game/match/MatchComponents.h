#pragma once
// Content types of the match core.
namespace eng {
class ComponentRegistry;
}

void RegisterMatchComponents(eng::ComponentRegistry& registry);
