/*
 * Keeps the account's running totals and friend list, and writes the totals into a request form.
 * The values sent are whole totals, not the latest gains.
 */
#include "game/account/LoginUserInfo.h"

#include <climits>

#include "game/account/kx_DataBaseUtils.h"
#include "platform/http/Form.h"

namespace {

int SaturatingAdd(int a, int b) {
    // Adds in a wider type so the sum itself cannot overflow: 2147483647 + 1 gives 2147483648
    // here, which is then clamped back to 2147483647.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

}  // namespace

http::Form& LoginUserInfo::AddData(http::Form& form) const {
    form.Add("kills", Kills).Add("deaths", Deaths).Add("score", Score);
    return form;
}

void LoginUserInfo::SetNewData(int score, int kills, int deaths) {
    Score = SaturatingAdd(Score, score);
    Kills = SaturatingAdd(Kills, kills);
    Deaths = SaturatingAdd(Deaths, deaths);
}

void LoginUserInfo::SetFriends(std::string_view line) {
    if (line.empty()) return;
    FriendList = kx_DataBaseUtils::Split(line, '/');
}
