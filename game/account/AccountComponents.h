#pragma once
// Registers the account layer's components and data assets ("LoginDataBasePro", "ShopData",
// "PlayerSelector") with the content registry.
namespace eng {
class ComponentRegistry;
}

void RegisterAccountComponents(eng::ComponentRegistry& registry);
