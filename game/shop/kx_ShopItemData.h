#pragma once
// A catalogue entry of the shop: a weapon or a player skin, identified by (Type, ID).
#include <memory>
#include <string>

// Catalogue sources, defined by the game data and the skin selector data.
struct kx_GunInfo;
class kx_PlayerSelectorInfo;

enum class ShopItemType : int {
    Weapon = 0,          // the weapon list of the game data
    Camo = 1,            // reserved; nothing in the catalogue
    PlayerSkin = 2,      // the skin list of the skin selector data
    PlayerAccesory = 3,  // reserved; nothing in the catalogue
};

struct kx_ShopItemData {
    std::string Name;  // the weapon's or skin's name
    int Price = 0;     // coins; 0 or less is free
    ShopItemType Type = ShopItemType::Weapon;
    int ID = 0;                                                   // index of the item in its source list
    std::shared_ptr<const kx_GunInfo> GunInfo;                    // for weapons
    std::shared_ptr<const kx_PlayerSelectorInfo> PlayerSkinInfo;  // for skins

    bool IsFree() const { return Price <= 0; }
};
