#pragma once
// The items the signed-in user owns, as the sign-in reply lists them, and their encoding
// "type,index-" per item ("0,3-2,1-": weapon 3 and skin 1).
#include <string>
#include <string_view>
#include <vector>

struct kx_ShopItemData;

struct kx_ShopPurchase {
    int TypeID = 0;  // a ShopItemType value
    int ID = 0;      // the item's index in its source list
    bool operator==(const kx_ShopPurchase&) const = default;
};

class kx_ShopUserData {
public:
    std::string PurchasesSource;  // the owned-items field of the sign-in reply, as received
    std::vector<kx_ShopPurchase> ShopPurchases;

    // From the sign-in reply split at "|": the owned-items field (field 14).
    void GetInfo(const std::vector<std::string>& data);
    bool isItemPurchase(int typeID, int ID) const;
    bool isItemPurchase(const kx_ShopItemData& data) const;
};
