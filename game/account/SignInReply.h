#pragma once
// Reading the reply to a successful sign-in: "success|login|nick|kills|deaths|score|playTime|
// status|ID|friends|coins|savedIP|clanID|invitations|ownedItems[|session]".
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LoginUserInfo;

// What the sign-in screen shows when a success reply cannot be read.
inline constexpr std::string_view kUnreadableSignInReply =
    "Sign in failed: the server sent an unreadable reply";

struct SignInReply {
    std::vector<std::string> Fields;  // the reply split at "|"
    // Fields 1 to 13, with the clan record created (ID, haveClan, MyInvitations). The owned
    // items come later, after the clan request: ReadOwnedItems().
    std::shared_ptr<LoginUserInfo> User;
    // The session token of field 15, sent back on later requests; empty when the server sent none.
    std::string Session;

    // Creates the user's owned-items record from field 14.
    void ReadOwnedItems();
};

// True when field 0 of the reply contains "success".
bool IsSignInSuccess(std::string_view reply);

// Every field is checked before anything is made: a reply with fewer than 15 fields, or with a
// non-number where a number belongs, gives nothing and logs the position of the first bad field
// (never the reply itself, which carries the session token).
std::optional<SignInReply> ParseSignInReply(std::string_view reply);
