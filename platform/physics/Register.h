#pragma once
// Makes the physics components creatable from scenes and templates.
namespace eng {
class ComponentRegistry;
}

namespace phys {
void RegisterPhysicsComponents(eng::ComponentRegistry& registry);
}
