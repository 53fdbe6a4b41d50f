#pragma once
// Everything the apps need to build worlds on the shipped content: one registry with every layer's
// component, struct, enum and asset types.
#include <memory>

namespace eng {
class ComponentRegistry;
class World;
}  // namespace eng

namespace kxapp {

std::shared_ptr<eng::ComponentRegistry> MakeGameRegistry();

// A peer's world as the game runs it: physics and navigation present before the first scene (the
// map's load bakes the navmesh for the bots), scenes from the shipped build list.
void SetUpGameWorld(eng::World& world);

}  // namespace kxapp
