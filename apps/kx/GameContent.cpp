#include "apps/kx/GameContent.h"

#include "game/core/CoreComponents.h"
#include "platform/engine/Registry.h"
#include "platform/nav/Register.h"
#include "platform/physics/Register.h"

namespace kxapp {

std::shared_ptr<eng::ComponentRegistry> MakeGameRegistry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    phys::RegisterPhysicsComponents(*reg);
    nav::RegisterNavComponents(*reg);
    RegisterCoreComponents(*reg);
    return reg;
}

}  // namespace kxapp
