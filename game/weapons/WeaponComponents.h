#pragma once
// Content types of the weapons: class loadouts, weapons, bullets, slots and pick-ups.
namespace eng {
class ComponentRegistry;
}

void RegisterWeaponComponents(eng::ComponentRegistry& registry);
