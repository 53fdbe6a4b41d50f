#pragma once
// The in-memory record of one account: the signed-in user, or a row of the ranking list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace http {
class Form;
}
class kx_ClanInfo;
class kx_ShopUserData;

// Stored as its number; a number outside the roles is kept and matches none of them.
enum class Status : int { NormalUser = 0, Admin = 1, Moderator = 2, Banned = 3 };

class LoginUserInfo {
public:
    std::string LoginName;  // unique key of the account on the backend
    std::string NickName;   // the name other players see
    int Kills = 0;
    int Deaths = 0;
    int Score = 0;
    int Coins = 0;        // as last confirmed by the backend
    int PlayTime = 0;     // seconds
    std::string IP;       // this client's public address, from the start-up request
    std::string SavedIP;  // the address the backend has on file
    int ID = 0;
    std::vector<std::string> FriendList;
    Status UserStatus = Status::NormalUser;
    // Created during sign-in; empty for ranking rows. Shared, as the screens work on the
    // signed-in user's own records.
    std::shared_ptr<kx_ClanInfo> Clan;
    std::shared_ptr<kx_ShopUserData> ShopData;

    // Appends "kills", "deaths" and "score", in this order.
    http::Form& AddData(http::Form& form) const;
    // Adds to the totals (score first); a total saturates at the int range instead of wrapping.
    void SetNewData(int score, int kills, int deaths);
    // An empty line leaves the list as it is; otherwise the list becomes the "/"-separated
    // names, empty ones included.
    void SetFriends(std::string_view line);
};
