#pragma once
namespace eng {
class ComponentRegistry;
}

// The shop's assets ("ShopData", "PlayerSelector") and its screen components.
void RegisterShopComponents(eng::ComponentRegistry& reg);
