/*
 * Decodes arbitrary text as a purchase list, then checks that the list survives encoding and that
 * the user's lookup finds each entry.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/support/FuzzLog.h"
#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopUserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscardLogSink sink;
    core::ScopedLogSink scope(sink);
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto purchases = kx_ShopData::DecompilePurchases(line);
    // Lists are compared, not texts, because the input may be malformed.
    if (kx_ShopData::DecompilePurchases(kx_ShopData::CompilePurchases(purchases)) != purchases) std::abort();
    kx_ShopUserData owned;
    owned.ShopPurchases = purchases;
    for (const auto& p : purchases)
        if (!owned.isItemPurchase(p.TypeID, p.ID)) std::abort();
    return 0;
}
