#pragma once
// Content types of the game's core: shared enums, the settings record, the dispatcher and the pool.
namespace eng {
class ComponentRegistry;
}

void RegisterCoreComponents(eng::ComponentRegistry& registry);
