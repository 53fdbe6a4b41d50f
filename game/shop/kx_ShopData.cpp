// The shop settings asset, the catalogue built from the weapon and character lists, and the
// owned-items encoding.
#include "game/shop/kx_ShopData.h"

#include "game/account/kx_DataBaseUtils.h"
#include "game/core/kx_GameData.h"
#include "game/shop/AssetSlot.h"
#include "game/shop/kx_PlayerSelectorData.h"
#include "game/shop/kx_ShopItemData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/WorldLocal.h"

namespace {

const eng::WorldLocal<kx_AssetSlot<kx_ShopData>> s_shop;

}  // namespace

kx_ShopData* kx_ShopData::Instance() {
    return s_shop->Get("ShopData");
}

// An asset that fails to load only leaves its part out, so the result may hold just weapons, just
// characters or nothing. Free items are included here; ShowFreeItems is not consulted.
std::vector<kx_ShopItemData> kx_ShopData::Catalogue() {
    std::vector<kx_ShopItemData> items;
    if (const kx_GameData* gameData = kx_GameData::Instance()) {
        // One copy of the whole list is shared by all the weapon entries made from it, so they do
        // not depend on the asset staying loaded.
        auto weapons = std::make_shared<const std::vector<kx_GunInfo>>(gameData->AllWeapons);
        for (size_t i = 0; i < weapons->size(); ++i) {
            kx_ShopItemData item;
            item.Name = (*weapons)[i].Name;
            item.Price = (*weapons)[i].Price;
            item.Type = ShopItemType::Weapon;
            item.ID = static_cast<int>(i);
            // Points at one element but shares ownership of the whole vector, so a single
            // surviving item keeps the full list alive and its pointer valid.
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

// Every item is closed by "-", the last one too, and an empty list gives an empty string. Numbers
// must not be negative, because a minus sign would be read back as a separator.
std::string kx_ShopData::CompilePurchases(const std::vector<kx_ShopPurchase>& purchases) {
    std::string out;
    for (const kx_ShopPurchase& p : purchases) out += core::Format("{0},{1}-", p.TypeID, p.ID);
    return out;
}

// Keeps the order and any duplicates of the input. For "0,3-x-2,1-" the result is {0,3} and {2,1},
// with one warning for "x".
std::vector<kx_ShopPurchase> kx_ShopData::DecompilePurchases(std::string_view line) {
    std::vector<kx_ShopPurchase> purchases;
    for (const std::string& piece : kx_DataBaseUtils::Split(line, '-')) {
        if (piece.empty()) continue;
        const auto parts = kx_DataBaseUtils::Split(piece, ',');
        kx_ShopPurchase purchase;
        // The size test comes first so that parts[0] and parts[1] exist when they are parsed.
        // Parts after the second are ignored.
        if (parts.size() < 2 || !kx_DataBaseUtils::TryParseInt(parts[0], purchase.TypeID) ||
            !kx_DataBaseUtils::TryParseInt(parts[1], purchase.ID)) {
            core::LogWarning("Skipping an unreadable owned item: " + piece);
            continue;
        }
        purchases.push_back(purchase);
    }
    return purchases;
}
