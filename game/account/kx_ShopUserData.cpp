#include "game/account/kx_ShopUserData.h"

#include <algorithm>

#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_ShopItemData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace {

constexpr size_t kOwnedItemsField = 14;

}  // namespace

void kx_ShopUserData::GetInfo(const std::vector<std::string>& data) {
    // Index 14 needs at least 15 fields; a shorter reply leaves the earlier purchases untouched.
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

// Each entry ends with '-': items (0,3) and (1,2) become "0,3-1,2-". Since '-' is the separator,
// the numbers must not be negative.
std::string kx_ShopData::CompilePurchases(const std::vector<kx_ShopPurchase>& purchases) {
    std::string out;
    for (const kx_ShopPurchase& p : purchases) out += core::Format("{0},{1}-", p.TypeID, p.ID);
    return out;
}

std::vector<kx_ShopPurchase> kx_ShopData::DecompilePurchases(std::string_view line) {
    std::vector<kx_ShopPurchase> purchases;
    for (const std::string& piece : kx_DataBaseUtils::Split(line, '-')) {
        // The '-' after the last entry can leave an empty piece, which is no error.
        if (piece.empty()) continue;
        const auto parts = kx_DataBaseUtils::Split(piece, ',');
        kx_ShopPurchase purchase;
        // One bad entry is dropped with a warning and the rest still load; parts after the second
        // are ignored.
        if (parts.size() < 2 || !kx_DataBaseUtils::TryParseInt(parts[0], purchase.TypeID) ||
            !kx_DataBaseUtils::TryParseInt(parts[1], purchase.ID)) {
            core::LogWarning("Skipping an unreadable owned item: " + piece);
            continue;
        }
        purchases.push_back(purchase);
    }
    return purchases;
}
