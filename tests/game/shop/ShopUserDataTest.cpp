/*
 * Covers the text form of a user's purchases in both directions, then the ownership lookup over
 * the decoded list, asked both by plain numbers and by shop item.
 */
#include <gtest/gtest.h>

#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopItemData.h"
#include "game/shop/kx_ShopUserData.h"
#include "platform/core/Log.h"

TEST(ShopUserData, OwnedItemsDecode) {
    struct Case {
        const char* line;
        std::vector<kx_ShopPurchase> purchases;
        size_t warnings;
    };
    // Empty pieces between dashes are skipped without a warning, and the last dash may be missing.
    const Case cases[] = {
        {"", {}, 0},
        {"0,3-2,1-", {{0, 3}, {2, 1}}, 0},
        {"0,3--2,1-", {{0, 3}, {2, 1}}, 0},
        {"0,3-2,1", {{0, 3}, {2, 1}}, 0},
        {"0,x-2,1-", {{2, 1}}, 1},  // one damaged entry costs only itself
        {"7-2,1-", {{2, 1}}, 1},
    };
    for (const Case& c : cases) {
        // A new sink for each case starts the warning count at zero.
        core::CaptureLogSink log;
        core::ScopedLogSink scope(log);
        EXPECT_EQ(kx_ShopData::DecompilePurchases(c.line), c.purchases) << c.line;
        EXPECT_EQ(log.Count(core::LogLevel::Warning), c.warnings) << c.line;
    }
    // Encoding closes the last entry with a dash too, so "0,3-2,1" decodes but comes back as
    // "0,3-2,1-".
    EXPECT_EQ(kx_ShopData::CompilePurchases({{0, 3}, {2, 1}}), "0,3-2,1-");
    EXPECT_EQ(kx_ShopData::CompilePurchases({}), "");
}

TEST(ShopUserData, OwnershipNeedsTypeAndIndex) {
    kx_ShopUserData owned;
    owned.ShopPurchases = kx_ShopData::DecompilePurchases("0,3-2,1-");
    EXPECT_TRUE(owned.isItemPurchase(0, 3));
    EXPECT_FALSE(owned.isItemPurchase(2, 3));
    kx_ShopItemData skin;
    skin.Type = ShopItemType::PlayerSkin;
    // The ID stays 1 for both checks and only the type changes, so the type alone decides the
    // second answer.
    skin.ID = 1;
    EXPECT_TRUE(owned.isItemPurchase(skin));
    skin.Type = ShopItemType::Weapon;
    EXPECT_FALSE(owned.isItemPurchase(skin));
}
