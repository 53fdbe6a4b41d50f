/*
 * Fills one shop row from a catalogue entry: it resets the icons, stores the item and its ids,
 * decides whether the item is owned, and then shows either the owned mark or the price. Ownership
 * is read from the signed-in user's purchase list at the moment Set is called, so a later purchase
 * shows only after Set runs again.
 */
#include "game/shop/kx_ShopItemUI.h"

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/core/kx_GameData.h"
#include "game/shop/kx_PlayerSelectorData.h"
#include "game/shop/kx_ShopUserData.h"
#include "platform/core/Format.h"
#include "platform/core/TextCase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphic.h"

namespace {

// Without a database, a signed-in user or shop data the answer is false, so a priced item is then
// shown as for sale.
bool OwnedBySignedInUser(int typeID, int id) {
    const kx_DataBase* db = kx_DataBase::Instance();
    if (!db || !db->LocalUser || !db->LocalUser->ShopData) return false;
    return db->LocalUser->ShopData->isItemPurchase(typeID, id);
}

void ShowIcon(const accountui::Widget& icon, const std::string& picture) {
    if (!icon) return;
    if (auto* image = icon->GetComponent<eng::Image>()) image->sprite = picture;
    icon->SetActive(true);
}

}  // namespace

void kx_ShopItemUI::Set(const kx_ShopItemData& _info) {
    // A row can be reused for an item of another type, so the previous icon has to go before the
    // new one is chosen.
    for (const accountui::Widget& icon : Icons) accountui::SetActive(icon, false);
    Info = _info;
    ID = _info.ID;
    TypeID = static_cast<int>(_info.Type);
    accountui::SetText(NameText, core::ToUpper(_info.Name));

    // The price is tested first, so a free item needs no signed-in user.
    isOwned = _info.Price < 1 || OwnedBySignedInUser(TypeID, ID);
    if (isOwned) {
        accountui::SetActive(BuyUI, false);
        accountui::SetInteractable(eng::Ref<eng::GameObject>(&gameObject()), false);
        accountui::SetActive(OwnedUI, true);
    } else {
        accountui::SetText(PriceText, core::Format("CO{0}", _info.Price));
        // A row shown again for an item no longer owned can be used again.
        accountui::SetInteractable(eng::Ref<eng::GameObject>(&gameObject()), true);
        accountui::SetActive(BuyUI, true);
        accountui::SetActive(BuyButton, true);
        accountui::SetActive(OwnedUI, false);
    }

    // The size checks let a row with fewer icons work; it then shows no picture.
    if (_info.Type == ShopItemType::Weapon && _info.GunInfo && !Icons.empty())
        ShowIcon(Icons[0], _info.GunInfo->GunIcon.id);
    else if (_info.Type == ShopItemType::PlayerSkin && _info.PlayerSkinInfo && Icons.size() > 1)
        ShowIcon(Icons[1], _info.PlayerSkinInfo->Preview.id);
}
