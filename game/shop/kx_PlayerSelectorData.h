#pragma once
// The characters players can choose, with their prices: the asset "PlayerSelector". The shop sells
// the priced ones; the team menus pick from the per-team index lists.
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "platform/engine/Registry.h"

class kx_PlayerSelectorInfo {
public:
    std::string Name;
    int Price = 0;  // 0: free
    eng::AssetId Preview;
    eng::TemplateRef Template;  // the networked body
};

class kx_PlayerSelectorData {
public:
    std::vector<kx_PlayerSelectorInfo> AllPlayers;
    std::vector<int> DeltaPlayers;  // indices into AllPlayers
    std::vector<int> ReconPlayers;
    std::vector<int> FFAPlayers;

    // The current world's data, loaded on first use; nullptr (logged) when missing.
    static kx_PlayerSelectorData* Instance();
    // AllPlayers[list[id]] of the team's list; nullptr when out of range.
    const kx_PlayerSelectorInfo* GetPlayer(Team team, int id) const;
    int GetPlayerID(const std::string& name) const;
};
