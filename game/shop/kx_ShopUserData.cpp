/*
 * Keeps the signed-in user's purchases: GetInfo takes them from the sign-in reply, and the lookups
 * then search that list. Until GetInfo has succeeded once, nothing counts as purchased.
 */
#include "game/shop/kx_ShopUserData.h"

#include <algorithm>

#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopItemData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace {

// Counted from zero, so the reply needs at least 15 fields.
constexpr size_t kOwnedItemsField = 14;

}  // namespace

void kx_ShopUserData::GetInfo(const std::vector<std::string>& data) {
    // A reply that is too short leaves the earlier purchases as they were.
    if (data.size() <= kOwnedItemsField) {
        core::LogError(core::Format("Sign-in reply has {0} fields, the owned-items field {1} is missing",
                                    data.size(), kOwnedItemsField));
        return;
    }
    PurchasesSource = data[kOwnedItemsField];
    ShopPurchases = kx_ShopData::DecompilePurchases(PurchasesSource);
}

bool kx_ShopUserData::isItemPurchase(int typeID, int ID) const {
    return std::any_of(ShopPurchases.begin(), ShopPurchases.end(),
                       [&](const kx_ShopPurchase& p) { return p.TypeID == typeID && p.ID == ID; });
}

bool kx_ShopUserData::isItemPurchase(const kx_ShopItemData& data) const {
    return isItemPurchase(static_cast<int>(data.Type), data.ID);
}
