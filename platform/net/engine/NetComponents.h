#pragma once
// Content types of the engine adapter: NetworkView, NetworkTransformView and their enums.
namespace eng {
class ComponentRegistry;
}

namespace net {
void RegisterNetComponents(eng::ComponentRegistry& registry);
}
