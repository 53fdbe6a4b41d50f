// The shop settings asset and the catalogue built from the weapon and character lists.
#include "game/account/kx_PlayerSelectorData.h"
#include "game/account/kx_ShopItemData.h"
#include "game/account/kx_ShopUserData.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/Assets.h"
#include "platform/engine/WorldLocal.h"

namespace {

template <typename T>
struct AssetSlot {
    // Stays null after a failed load too; loadTried is what prevents a second attempt.
    std::shared_ptr<T> asset;
    bool loadTried = false;
};
const eng::WorldLocal<AssetSlot<kx_ShopData>> s_shop;
const eng::WorldLocal<AssetSlot<kx_PlayerSelectorData>> s_players;

// The slot keeps ownership, so callers get a borrowed pointer, or null when the asset is missing.
template <typename T>
T* LoadOnce(AssetSlot<T>& slot, const char* name) {
    if (!slot.asset && !slot.loadTried) {
        slot.loadTried = true;  // reported once when missing
        slot.asset = eng::Assets::Load<T>(name);
    }
    return slot.asset.get();
}

}  // namespace

kx_ShopData* kx_ShopData::Instance() {
    return LoadOnce(s_shop.Get(), "ShopData");
}

kx_PlayerSelectorData* kx_PlayerSelectorData::Instance() {
    return LoadOnce(s_players.Get(), "PlayerSelector");
}

// Looks up in two steps: id is a position in the team's list, and the number found there is a
// position in AllPlayers. With ReconPlayers {4, 2}, id 1 gives AllPlayers[2]. A team other than
// Delta or Recon uses the FFA list, and either index out of range gives nullptr.
const kx_PlayerSelectorInfo* kx_PlayerSelectorData::GetPlayer(Team team, int id) const {
    const std::vector<int>& list = team == Team::Delta   ? DeltaPlayers
                                   : team == Team::Recon ? ReconPlayers
                                                         : FFAPlayers;
    if (id < 0 || static_cast<size_t>(id) >= list.size()) return nullptr;
    const int index = list[static_cast<size_t>(id)];
    if (index < 0 || static_cast<size_t>(index) >= AllPlayers.size()) return nullptr;
    return &AllPlayers[static_cast<size_t>(index)];
}

// Returns a position in AllPlayers, not in a team list, so it is no id for GetPlayer(). The match
// is exact and the first of equal names wins.
int kx_PlayerSelectorData::GetPlayerID(const std::string& name) const {
    for (size_t i = 0; i < AllPlayers.size(); ++i)
        if (AllPlayers[i].Name == name) return static_cast<int>(i);
    return -1;
}

// Weapons come first, then skins, and IDs restart at 0: three weapons and two skins give 0, 1, 2,
// 0, 1. An item is therefore identified by Type and ID together. A missing asset leaves out just
// its own half.
std::vector<kx_ShopItemData> kx_ShopData::Catalogue() {
    std::vector<kx_ShopItemData> items;
    if (const kx_GameData* gameData = kx_GameData::Instance()) {
        auto weapons = std::make_shared<const std::vector<kx_GunInfo>>(gameData->AllWeapons);
        for (size_t i = 0; i < weapons->size(); ++i) {
            kx_ShopItemData item;
            item.Name = (*weapons)[i].Name;
            item.Price = (*weapons)[i].Price;
            item.Type = ShopItemType::Weapon;
            item.ID = static_cast<int>(i);
            // Points at one element but shares ownership of the whole copied list, so the pointer
            // stays valid for as long as an item holds it.
            item.GunInfo = std::shared_ptr<const kx_GunInfo>(weapons, &(*weapons)[i]);
            items.push_back(std::move(item));
        }
    }
    if (const kx_PlayerSelectorData* players = kx_PlayerSelectorData::Instance()) {
        auto all = std::make_shared<const std::vector<kx_PlayerSelectorInfo>>(players->AllPlayers);
        for (size_t i = 0; i < all->size(); ++i) {
            kx_ShopItemData item;
            item.Name = (*all)[i].Name;
            item.Price = (*all)[i].Price;
            item.Type = ShopItemType::PlayerSkin;
            item.ID = static_cast<int>(i);
            item.PlayerSkinInfo = std::shared_ptr<const kx_PlayerSelectorInfo>(all, &(*all)[i]);
            items.push_back(std::move(item));
        }
    }
    return items;
}
