/*
 * Tells the engine's component registry which shop data and screen parts content can fill in. Each
 * call binds quoted field names to member pointers, so values stored under those names land in the
 * matching C++ members. The quoted names are separate from the C++ ones: renaming a member does
 * not rename its field.
 */
#include "game/shop/ShopComponents.h"

#include "game/shop/kx_PlayerSelectorData.h"
#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopItemUI.h"
#include "platform/engine/Registry.h"

void RegisterShopComponents(eng::ComponentRegistry& reg) {
    reg.Asset<kx_ShopData>("ShopData").Field("ShowFreeItems", &kx_ShopData::ShowFreeItems);
    // AllPlayers of the asset below is a list of this struct, so its fields are described in their
    // own right.
    reg.Struct<kx_PlayerSelectorInfo>("kx_PlayerSelectorInfo")
        .Field("Name", &kx_PlayerSelectorInfo::Name)
        .Field("Price", &kx_PlayerSelectorInfo::Price)
        .Field("Preview", &kx_PlayerSelectorInfo::Preview)
        .Field("Template", &kx_PlayerSelectorInfo::Template);
    reg.Asset<kx_PlayerSelectorData>("PlayerSelector")
        .Field("AllPlayers", &kx_PlayerSelectorData::AllPlayers)
        .Field("DeltaPlayers", &kx_PlayerSelectorData::DeltaPlayers)
        .Field("ReconPlayers", &kx_PlayerSelectorData::ReconPlayers)
        .Field("FFAPlayers", &kx_PlayerSelectorData::FFAPlayers);
    reg.Component<kx_ShopItemUI>("kx_ShopItemUI")
        .Field("NameText", &kx_ShopItemUI::NameText)
        .Field("PriceText", &kx_ShopItemUI::PriceText)
        .Field("Icons", &kx_ShopItemUI::Icons)
        .Field("BuyButton", &kx_ShopItemUI::BuyButton)
        .Field("OwnedUI", &kx_ShopItemUI::OwnedUI)
        .Field("BuyUI", &kx_ShopItemUI::BuyUI);
}
