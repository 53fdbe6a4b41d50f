/*
 * Puts together what a world needs to run the game. MakeGameRegistry fills one registry with the
 * component types of the engine, physics, navigation, network and game modules; SetUpGameWorld
 * prepares a single world with its physics, navigation and scene source. A host takes both, the
 * registry as a shared object and the set-up as a function to call on a world.
 */
#include "apps/kx/GameContent.h"

#include "game/account/AccountComponents.h"
#include "game/ai/AIComponents.h"
#include "game/body/BodyComponents.h"
#include "game/chat/ChatComponents.h"
#include "game/core/CoreComponents.h"
#include "game/hud/HudComponents.h"
#include "game/levels/kx_LevelManager.h"
#include "game/lobby/LobbyComponents.h"
#include "game/match/MatchComponents.h"
#include "game/match/kx_KillFeed.h"
#include "game/match/kx_Scoreboard.h"
#include "game/shop/ShopComponents.h"
#include "game/weapons/WeaponComponents.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "platform/engine/input/RegisterInput.h"
#include "platform/engine/presentation/RegisterPresentation.h"
#include "platform/engine/ui/RegisterUi.h"
#include "platform/nav/NavWorld.h"
#include "platform/nav/Register.h"
#include "platform/net/engine/NetComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Register.h"

namespace kxapp {

// Each call builds a new registry. A new module's Register function has to be added to this list
// for its components to be included.
std::shared_ptr<eng::ComponentRegistry> MakeGameRegistry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    phys::RegisterPhysicsComponents(*reg);
    nav::RegisterNavComponents(*reg);
    net::RegisterNetComponents(*reg);
    RegisterCoreComponents(*reg);
    eng::RegisterInputComponents(*reg);
    eng::RegisterPresentationComponents(*reg);
    eng::RegisterUiComponents(*reg);
    RegisterLevelComponents(*reg);
    RegisterAccountComponents(*reg);
    RegisterShopComponents(*reg);
    RegisterHudComponents(*reg);
    RegisterMatchComponents(*reg);
    RegisterScoreboardComponents(*reg);
    RegisterKillFeedComponents(*reg);
    RegisterWeaponComponents(*reg);
    RegisterChatComponents(*reg);
    RegisterLobbyComponents(*reg);
    RegisterBodyComponents(*reg);
    RegisterAIComponents(*reg);
    return reg;
}

void SetUpGameWorld(eng::World& world) {
    // The returned objects are not used; both calls are made for their effect on the world, before
    // it gets a source to load scenes from.
    phys::PhysicsWorld::Of(world);
    nav::NavWorld::Of(world);
    // The client casts the world's scene source to this type, so the two must change together.
    world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
}

}  // namespace kxapp
