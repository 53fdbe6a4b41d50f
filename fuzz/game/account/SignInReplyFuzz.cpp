/*
 * Runs arbitrary bytes through the sign-in reply parser and aborts if an accepted reply leaves its
 * user, clan or shop data incomplete or inconsistent.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/support/FuzzLog.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/SignInReply.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/shop/kx_ShopUserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscardLogSink sink;
    core::ScopedLogSink scope(sink);
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    IsSignInSuccess(reply);
    auto parsed = ParseSignInReply(reply);
    if (!parsed) return 0;
    // A reply that was accepted has a whole record behind it.
    if (parsed->Fields.size() < 15 || !parsed->User || !parsed->User->Clan) std::abort();
    // An ID of -1 stands for no clan, so haveClan() must be false for exactly that value.
    if (parsed->User->Clan->haveClan() != (parsed->User->Clan->ID != -1)) std::abort();
    parsed->ReadOwnedItems();
    // Index 14 is in range, since fewer than 15 fields has already aborted.
    if (!parsed->User->ShopData || parsed->User->ShopData->PurchasesSource != parsed->Fields[14])
        std::abort();
    return 0;
}
