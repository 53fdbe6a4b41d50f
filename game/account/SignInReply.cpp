/*
 * Splits a sign-in reply once and builds the user from it in two stages. Parsing checks the field
 * count, the success mark, the numbers and the clan data before it hands out a user, so a failure
 * leaves nothing half filled. The split fields stay in the result because the owned items are read
 * from them later by ReadOwnedItems.
 */
#include "game/account/SignInReply.h"

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/shop/kx_ShopUserData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace {

// A count, while the next constant is a zero-based position. Fields 0 to 14 are required, and
// position 15 exists only when a sixteenth field was sent.
constexpr size_t kFieldCount = 15;
constexpr size_t kSessionField = 15;

struct NumberField {
    size_t position;
    const char* name;
    int LoginUserInfo::*target;  // nullptr: stored elsewhere
};

}  // namespace

bool IsSignInSuccess(std::string_view reply) {
    // Without a "|" the find gives npos and substr keeps the whole reply. A "success" that appears
    // only after the first "|" does not count.
    return reply.substr(0, reply.find('|')).find("success") != std::string_view::npos;
}

std::optional<SignInReply> ParseSignInReply(std::string_view reply) {
    SignInReply result;
    result.Fields = kx_DataBaseUtils::Split(reply, '|');
    const auto& fields = result.Fields;
    if (fields.size() < kFieldCount) {
        core::LogError(core::Format("Sign-in reply has {0} fields; at least {1} are needed", fields.size(),
                                    kFieldCount));
        return std::nullopt;
    }
    if (fields[0].find("success") == std::string::npos) {
        core::LogError("Sign-in reply field 0 is not a success");
        return std::nullopt;
    }

    auto user = std::make_shared<LoginUserInfo>();
    // Listed in rising position, so the field named in the log is the first bad number. The
    // positions are within range because the field count was checked above.
    static constexpr NumberField kNumbers[] = {
        {3, "kills", &LoginUserInfo::Kills},
        {4, "deaths", &LoginUserInfo::Deaths},
        {5, "score", &LoginUserInfo::Score},
        {6, "play time", &LoginUserInfo::PlayTime},
        {7, "status", nullptr},
        {8, "account ID", &LoginUserInfo::ID},
        {10, "coins", &LoginUserInfo::Coins},
    };
    // The status is an enum member, which the int member pointers of the table cannot address, so
    // it is held here and cast further down.
    int status = 0;
    for (const NumberField& number : kNumbers) {
        int value = 0;
        if (!kx_DataBaseUtils::TryParseInt(fields[number.position], value)) {
            core::LogError(core::Format("Sign-in reply field {0} ({1}) is not a number: {2}", number.position,
                                        number.name, fields[number.position]));
            return std::nullopt;
        }
        if (number.target)
            (*user).*number.target = value;
        else
            status = value;
    }
    auto clan = std::make_shared<kx_ClanInfo>();
    // A refusal by the clan record rejects the whole reply; the user built so far is simply
    // released.
    if (!clan->GetSplitInfo(fields)) return std::nullopt;

    user->LoginName = fields[1];
    user->NickName = fields[2];
    user->UserStatus = static_cast<Status>(status);
    user->SetFriends(fields[9]);
    user->SavedIP = fields[11];
    user->Clan = std::move(clan);
    result.User = std::move(user);
    // A reply of exactly 15 fields is valid and leaves the session empty.
    if (fields.size() > kSessionField) result.Session = fields[kSessionField];
    return result;
}

// Needs the Fields kept from parsing. Until it runs, the user of a parsed reply has a null
// ShopData; running it again replaces the record with a new one.
void SignInReply::ReadOwnedItems() {
    if (!User) return;
    auto shop = std::make_shared<kx_ShopUserData>();
    shop->GetInfo(Fields);
    User->ShopData = std::move(shop);
}
