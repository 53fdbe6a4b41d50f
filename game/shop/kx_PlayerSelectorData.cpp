/*
 * Loads the list of characters once per world and looks entries up in it, either by team and
 * position or by name. The two lookups return different kinds of number or entry, so their ids are
 * not interchangeable.
 */
#include "game/shop/kx_PlayerSelectorData.h"

#include "game/shop/AssetSlot.h"
#include "platform/engine/WorldLocal.h"

namespace {

const eng::WorldLocal<kx_AssetSlot<kx_PlayerSelectorData>> s_players;

}  // namespace

kx_PlayerSelectorData* kx_PlayerSelectorData::Instance() {
    return s_players->Get("PlayerSelector");
}

// Goes through two lists, each with its own range check: with DeltaPlayers {4, 7}, id 1 for Delta
// gives AllPlayers[7]. A team other than Delta or Recon uses FFAPlayers. The pointer is into
// AllPlayers and dies if that vector is changed.
const kx_PlayerSelectorInfo* kx_PlayerSelectorData::GetPlayer(Team team, int id) const {
    const std::vector<int>& list = team == Team::Delta   ? DeltaPlayers
                                   : team == Team::Recon ? ReconPlayers
                                                         : FFAPlayers;
    if (id < 0 || static_cast<size_t>(id) >= list.size()) return nullptr;
    const int index = list[static_cast<size_t>(id)];
    if (index < 0 || static_cast<size_t>(index) >= AllPlayers.size()) return nullptr;
    return &AllPlayers[static_cast<size_t>(index)];
}

// Gives an index into AllPlayers, not a position in a team list as GetPlayer expects. The match is
// exact, the first of equal names wins, and -1 means none.
int kx_PlayerSelectorData::GetPlayerID(const std::string& name) const {
    for (size_t i = 0; i < AllPlayers.size(); ++i)
        if (AllPlayers[i].Name == name) return static_cast<int>(i);
    return -1;
}
