#pragma once
// Everything the apps need to build worlds on the shipped content: one registry with every layer's
// component, struct, enum and asset types.
#include <memory>

namespace eng {
class ComponentRegistry;
}

namespace kxapp {

std::shared_ptr<eng::ComponentRegistry> MakeGameRegistry();

}  // namespace kxapp
