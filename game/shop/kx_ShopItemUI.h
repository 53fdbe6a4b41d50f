#pragma once
// One row of the shop list: shows an item with its name, its price or the owned mark, and the
// weapon icon or the character preview.
#include <string>
#include <vector>

#include "game/account/AccountUi.h"
#include "game/shop/kx_ShopItemData.h"
#include "platform/engine/Component.h"

class kx_ShopItemUI : public eng::Behaviour {
public:
    accountui::Widget NameText;
    accountui::Widget PriceText;
    std::vector<accountui::Widget> Icons;  // 0: weapon icon, 1: character preview
    accountui::Widget BuyButton;
    accountui::Widget OwnedUI;
    accountui::Widget BuyUI;
    kx_ShopItemData Info;
    int ID = 0;
    int TypeID = 0;
    bool isOwned = false;

    // Shows the item. A free item counts as owned whatever the user's list says.
    void Set(const kx_ShopItemData& _info);
};
