/*
 * Checks how a pipe-separated sign-in reply becomes a user record, and how that record changes
 * afterwards. The parsing tests start from the same valid fields, replace, add or drop some, join
 * them and hand the text to the parser, so a different result comes from that change alone. Fields
 * are found by position, which ties the indexes used in the tests to the order in ReplyFields. The
 * last tests work on a LoginUserInfo directly, without a reply.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/account/LoginUserInfo.h"
#include "game/account/SignInReply.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/shop/kx_ShopUserData.h"
#include "platform/core/Log.h"
#include "platform/http/Form.h"

namespace {

// A well-formed reply; tests replace single fields.
std::vector<std::string> ReplyFields() {
    // Fifteen fields, the fewest the parser accepts. Index 9 holds the friends, 12 the clan ID, 13
    // the invitations and 14 the owned items; a session, when a test wants one, is appended as
    // index 15.
    return {"success", "ann",     "Ann",  "5",        "3", "100",   "3600",    "1",
            "42",      "bob/cid", "1000", "10.0.0.2", "7", "3,,7,", "0,3-2,1-"};
}

std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    // The separator goes before each field but the first, so an empty field keeps its place: "a",
    // "", "b" gives "a||b".
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "|" : "") + fields[i];
    return out;
}

}  // namespace

TEST(SignInReply, FillsTheUserRecordFromEveryField) {
    auto fields = ReplyFields();
    // Index 15 is read as the session. The one after it is surplus and must not make the parser
    // refuse the reply.
    fields.push_back("s3ss10n");
    fields.push_back("later");
    ASSERT_TRUE(IsSignInSuccess(Join(fields)));
    auto reply = ParseSignInReply(Join(fields));
    ASSERT_TRUE(reply);
    // Refers to the record the reply holds, so what ReadOwnedItems fills in further down is
    // visible through it.
    const LoginUserInfo& user = *reply->User;
    EXPECT_EQ(user.LoginName, "ann");
    EXPECT_EQ(user.NickName, "Ann");
    EXPECT_EQ(user.Kills, 5);
    EXPECT_EQ(user.Deaths, 3);
    EXPECT_EQ(user.Score, 100);
    EXPECT_EQ(user.PlayTime, 3600);
    EXPECT_EQ(user.UserStatus, Status::Admin);
    EXPECT_EQ(user.ID, 42);
    EXPECT_EQ(user.FriendList, (std::vector<std::string>{"bob", "cid"}));
    EXPECT_EQ(user.Coins, 1000);
    EXPECT_EQ(user.SavedIP, "10.0.0.2");
    EXPECT_EQ(user.IP, "");  // set by the sign-in flow from the start-up request
    ASSERT_TRUE(user.Clan);
    EXPECT_EQ(user.Clan->ID, 7);
    EXPECT_TRUE(user.Clan->haveClan());
    EXPECT_EQ(user.Clan->MyInvitations, (std::vector<int>{3, 7}));
    EXPECT_EQ(reply->Session, "s3ss10n");

    // The owned items are read after the clan request.
    EXPECT_FALSE(user.ShopData);
    // "0,3-2,1-" splits at the dashes into the pairs 0,3 and 2,1; the closing dash adds no third
    // purchase.
    reply->ReadOwnedItems();
    ASSERT_TRUE(user.ShopData);
    EXPECT_EQ(user.ShopData->PurchasesSource, "0,3-2,1-");
    EXPECT_EQ(user.ShopData->ShopPurchases, (std::vector<kx_ShopPurchase>{{0, 3}, {2, 1}}));
}

TEST(SignInReply, ListFieldsAtTheirEdges) {
    struct Case {
        const char* friends;
        std::vector<std::string> friendList;
        const char* clanId;
        const char* invitations;
        bool haveClan;
        std::vector<int> myInvitations;
    };
    // Empty text gives no friends, yet an empty name between two slashes is kept, while empty
    // pieces among the invitations are dropped. A clan ID of -1 means no clan but 0 counts as one,
    // and spaces around the number are accepted.
    const Case cases[] = {
        {"", {}, "-1", "", false, {}},
        {"bob/cid", {"bob", "cid"}, "-1", ",", false, {}},
        {"bob//cid", {"bob", "", "cid"}, "0", "3,,7,", true, {3, 7}},
        {"solo", {"solo"}, " 12 ", "5", true, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friends);
        auto fields = ReplyFields();
        fields[9] = c.friends;
        fields[12] = c.clanId;
        fields[13] = c.invitations;
        auto reply = ParseSignInReply(Join(fields));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->User->FriendList, c.friendList);
        EXPECT_EQ(reply->User->Clan->haveClan(), c.haveClan);
        EXPECT_EQ(reply->User->Clan->MyInvitations, c.myInvitations);
        EXPECT_TRUE(reply->Session.empty());
    }
}

TEST(SignInReply, UnreadableRepliesGiveNothingAndNameTheField) {
    struct Case {
        size_t position;
        const char* value;
        const char* logged;
    };
    // One bad value per numeric field. "1e3" and "42x" show that a number must be digits to its
    // end, and "3,x," that a single bad element spoils the whole list.
    const Case cases[] = {
        {3, "five", "field 3 (kills)"},
        {4, "", "field 4 (deaths)"},
        {5, "1e3", "field 5 (score)"},
        {6, "-", "field 6 (play time)"},
        {7, "admin", "field 7 (status)"},
        {8, "42x", "field 8 (account ID)"},
        {10, "lots", "field 10 (coins)"},
        {12, "none", "field 12 (clan ID)"},
        {13, "3,x,", "field 13 (clan invitations)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        auto fields = ReplyFields();
        fields[c.position] = c.value;
        fields.push_back("secret-session");
        // Made anew for each case, so the count of one error below belongs to this reply alone.
        core::CaptureLogSink log;
        core::ScopedLogSink scope(log);
        EXPECT_FALSE(ParseSignInReply(Join(fields)));
        ASSERT_EQ(log.Count(core::LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_FALSE(log.Contains("secret-session"));
    }
}

TEST(SignInReply, TooFewFieldsGiveNothing) {
    auto fields = ReplyFields();
    fields.pop_back();
    core::CaptureLogSink log;
    core::ScopedLogSink scope(log);
    EXPECT_FALSE(ParseSignInReply(Join(fields)));
    EXPECT_TRUE(log.Contains("Sign-in reply has 14 fields; at least 15 are needed"));
    EXPECT_FALSE(ParseSignInReply(""));
}

TEST(SignInReply, StatusOutsideTheRolesIsKept) {
    auto fields = ReplyFields();
    // Unlike "admin", 9 reads as a number, so the reply is accepted and the value is carried in
    // the enum unchanged.
    fields[7] = "9";
    auto reply = ParseSignInReply(Join(fields));
    ASSERT_TRUE(reply);
    EXPECT_EQ(static_cast<int>(reply->User->UserStatus), 9);
}

TEST(SignInReply, SuccessIsTestedInTheFirstFieldOnly) {
    // "login success" passes, so the word is searched for within the first field and need not fill
    // it.
    EXPECT_TRUE(IsSignInSuccess("login success|ann"));
    EXPECT_FALSE(IsSignInSuccess("2"));
    EXPECT_FALSE(IsSignInSuccess("error|success"));
}

TEST(LoginUserInfo, SetNewDataAddsScoreKillsDeathsInThatOrder) {
    LoginUserInfo user;
    user.Score = 100;
    user.Kills = 5;
    user.Deaths = 3;
    // The three amounts differ, so swapped arguments would show up in the totals.
    user.SetNewData(10, 2, 1);
    EXPECT_EQ(user.Score, 110);
    EXPECT_EQ(user.Kills, 7);
    EXPECT_EQ(user.Deaths, 4);
    // Adding 10 here would overflow an int; the total stops at INT_MAX instead.
    user.Score = INT_MAX - 1;
    user.SetNewData(10, 0, 0);
    EXPECT_EQ(user.Score, INT_MAX);
}

TEST(LoginUserInfo, AddDataAppendsTheTotals) {
    LoginUserInfo user;
    user.Kills = 7;
    user.Deaths = 4;
    user.Score = 110;
    http::Form form;
    form.Add("name", "ann");
    EXPECT_EQ(user.AddData(form).Encode(), "name=ann&kills=7&deaths=4&score=110");
}

TEST(LoginUserInfo, EmptyFriendsLineKeepsTheList) {
    LoginUserInfo user;
    user.SetFriends("a/b");
    user.SetFriends("");
    EXPECT_EQ(user.FriendList, (std::vector<std::string>{"a", "b"}));
}
