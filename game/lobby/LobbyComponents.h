/*
 * Declares the lobby's registration call, needing only a forward-declared registry.
 */
#pragma once
namespace eng {
class ComponentRegistry;
}

void RegisterLobbyComponents(eng::ComponentRegistry& registry);
