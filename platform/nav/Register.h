#pragma once
// Makes the navigation components creatable from scenes and templates.
namespace eng {
class ComponentRegistry;
}

namespace nav {
void RegisterNavComponents(eng::ComponentRegistry& registry);
}
