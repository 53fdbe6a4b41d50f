#pragma once
namespace eng {
class ComponentRegistry;
}

// The body's components, structs and enums for content.
void RegisterBodyComponents(eng::ComponentRegistry& reg);
