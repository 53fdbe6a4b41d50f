#pragma once
// The shop settings asset "ShopData", the catalogue and the owned-items encoding.
#include <string>
#include <string_view>
#include <vector>

#include "game/shop/kx_ShopUserData.h"

struct kx_ShopItemData;

// The shop settings asset "ShopData" and the owned-items codec.
class kx_ShopData {
public:
    // Whether items with a price of 0 or less are listed in the shop.
    bool ShowFreeItems = true;

    // The current world's asset, loaded on first use; nullptr (logged) when missing.
    static kx_ShopData* Instance();
    // Everything sold: the weapons of the game data, then the characters, each with its index in
    // its own list (the backend's price list is read from the same two assets).
    static std::vector<kx_ShopItemData> Catalogue();

    static std::string CompilePurchases(const std::vector<kx_ShopPurchase>& purchases);
    // Empty pieces are skipped. A piece that is not two numbers is skipped with a warning, so one
    // damaged entry does not cost the user the rest of the list.
    static std::vector<kx_ShopPurchase> DecompilePurchases(std::string_view line);
};
