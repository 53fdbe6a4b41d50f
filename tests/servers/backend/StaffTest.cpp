// Ranking, ban list and check, the ban tool, account look-up, statistics and support tickets.
#include "tests/servers/backend/ProtocolTest.h"

namespace kxtest {
namespace {

// Adds staff requests to the protocol fixture. The helpers sign each request by hashing the name
// it concerns, while the account passed in supplies the session, so the same well-formed request
// can be sent as a player, a moderator or an admin.
class StaffTest : public ProtocolTest {
protected:
    // Returns void because ASSERT_EQ leaves the function with a bare return; a failure ends this
    // helper, not the test that called it. Deaths stay at 1, which the expected rows below rely
    // on.
    void Stats(const Account& a, int kills, int score) {
        ASSERT_EQ(h->As(a, "kx_DataBase",
                        {{"kills", std::to_string(kills)},
                         {"deaths", "1"},
                         {"score", std::to_string(score)},
                         {"name", a.login},
                         {"typ", "1"},
                         {"hash", h->Hash({a.login})}})
                      .body,
                  "success");
    }
    // The reply is returned unchecked, since callers use it for refusals as well as successes. The
    // hash covers the target's name alone, so extra fields such as type or status do not change
    // it.
    backend::ScriptReply Ban(const Account& as, const std::string& target, Fields extra) {
        Fields fields{{"name", target}};
        for (auto& f : extra) fields.push_back(f);
        fields.emplace_back("hash", h->Hash({target}));
        return h->As(as, "kx_Ban", fields);
    }
    backend::ScriptReply BanUser(const Account& as, const std::string& target) {
        // The reason carries a bar and a line break, the separators of the list replies. The ban
        // list test expects neither myIP nor mBy to show up: it looks for the sign-in address and
        // the nick TheBoss.
        return Ban(as, target,
                   {{"reason", "cheating|wall\nhack"}, {"myIP", "6.6.6.6"}, {"mBy", "Admin"}, {"type", "1"}});
    }
    // Status 1 makes an admin and 2 a moderator. The nick differs from the login so that a reply
    // shows which of the two it used.
    Account Admin() {
        Account admin = h->Create("admin", "TheBoss");
        h->SetStatus(admin, 1);
        return admin;
    }
};
KX_BACKEND_STORAGES(StaffTest);

TEST_P(StaffTest, RankingShowsNicksBestFirstWithoutBannedAccounts) {
    EXPECT_EQ(h->Post("kx_Ranking", {{"top", "100"}}).body, "009");
    const Account ann = h->Create("ann", "Annie");
    const Account bob = h->Create("bob", "Bobby");
    const Account eve = h->Create("eve", "Evil");
    Stats(ann, 3, 500);
    Stats(bob, 9, 900);
    // Eve gets the highest score so that she would head the list if the ban did not remove her.
    Stats(eve, 1, 5000);
    BanUser(Admin(), "eve");
    const auto reply = h->Post("kx_Ranking", {{"top", "2"}});
    const auto lines = Split(reply.body, '\n');
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Bobby|Bobby|9|1|900|0");
    EXPECT_EQ(lines[1], "Annie|Annie|3|1|500|0");
    EXPECT_EQ(reply.body.find("ann|"), std::string::npos);  // login names stay private
    // TheBoss is the third row: the admin account is ranked without any Stats call, and eve is
    // left out. The final line break makes Split return an empty fourth piece.
    EXPECT_EQ(Split(h->Post("kx_Ranking", {{"top", "100000"}}).body, '\n').size(), 4u);  // 3 rows + trailing
}

TEST_P(StaffTest, BanListHidesAddressesFromOthers) {
    EXPECT_EQ(h->Post("kx_BanList", {{"typ", "0"}}).body, "empty");
    const Account admin = Admin();
    h->Create("eve", "Evil");  // signed in from Harness::kAddr
    ASSERT_EQ(BanUser(admin, "eve").body, "success");
    // The same list is read from two addresses. From one that is not eve's, her address becomes
    // the word hidden; from the one she signed in from, it is shown.
    const auto seen = h->Post("kx_BanList", {{"typ", "0"}}, "203.0.113.9");
    EXPECT_EQ(seen.body, "result\neve|cheatingwall hack|hidden|TheBoss\n");  // banned by the caller's nick
    const auto own = h->Post("kx_BanList", {{"typ", "0"}}, Harness::kAddr);
    EXPECT_NE(own.body.find(std::string("|") + Harness::kAddr + "|"), std::string::npos);
    EXPECT_EQ(h->Post("kx_BanList", {{"typ", "1"}, {"name", "eve"}}).body, "yes");
    EXPECT_FALSE(Has(h->Post("kx_BanList", {{"typ", "1"}, {"name", "admin"}}), "yes"));
    EXPECT_FALSE(Has(h->Post("kx_BanList", {{"typ", "1"}, {"name", "nobody"}}), "yes"));
}

TEST_P(StaffTest, OnlyStaffBanAndNobodyOutranksAnAdmin) {
    const Account admin = Admin();
    const Account mod = h->Create("mod", "Moddy");
    h->SetStatus(mod, 2);
    const Account ann = h->Create("ann");
    const Account bob = h->Create("bob");
    EXPECT_FALSE(Has(BanUser(ann, "bob"), "success"));    // a player
    EXPECT_FALSE(Has(BanUser(mod, "admin"), "success"));  // a moderator on an admin
    EXPECT_FALSE(Has(Ban(mod, "ann", {{"status", "2"}, {"type", "3"}}), "update"));  // status: admins only
    // Order matters from here: this ban succeeds because ann names herself, and the moderator's
    // type 2 request then lifts it, which the check after it confirms.
    EXPECT_EQ(BanUser(ann, "ann").body, "success");                                  // the self-ban
    EXPECT_EQ(Ban(mod, "ann", {{"mBy", "Admin"}, {"type", "2"}}).body, "success");
    EXPECT_FALSE(Has(h->Post("kx_BanList", {{"typ", "1"}, {"name", "ann"}}), "yes"));
    EXPECT_EQ(Ban(admin, "bob", {{"status", "2"}, {"type", "3"}}).body, "update");
    EXPECT_EQ(h->Login("bob").reply[7], "2");
    EXPECT_FALSE(Has(Ban(admin, "admin", {{"status", "0"}, {"type", "3"}}), "update"));  // not oneself
}

TEST_P(StaffTest, BannedAccountsCannotWrite) {
    const Account ann = h->Create("ann");
    ASSERT_EQ(BanUser(Admin(), "ann").body, "success");
    const Account banned = h->Login("ann");  // sign-in still works: the client shows the ban
    EXPECT_FALSE(Has(h->As(banned, "kx_DataBase",
                           {{"kills", "1"},
                            {"deaths", "1"},
                            {"score", "1"},
                            {"name", "ann"},
                            {"typ", "1"},
                            {"hash", h->Hash({"ann"})}}),
                     "success"));
    EXPECT_FALSE(Has(h->As(banned, "kx_Clan",
                           {{"type", "3"},
                            {"hash", h->Hash({})},
                            {"clanID", "Bad"},
                            {"desc", "x"},
                            {"userID", std::to_string(banned.id)},
                            {"settings", "1,1,"}}),
                     "done"));
    EXPECT_FALSE(Has(h->As(ann, "kx_DataBase",
                           {{"playTime", "5"}, {"name", "ann"}, {"typ", "3"}, {"hash", h->Hash({"ann"})}}),
                     "successpt"));  // the session from before the ban is gone
    // A refusal is only a reply; reading the tables shows that neither the statistics nor a clan
    // was written.
    EXPECT_EQ(h->QueryInt("SELECT kills FROM accounts WHERE login = 'ann'"), 0);
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM clans"), 0);
}

TEST_P(StaffTest, LookUpAndStatisticsNeedAStaffSession) {
    const Account admin = Admin();
    const Account ann = h->Create("ann", "Annie");
    Stats(ann, 4, 40);
    h->now += 10;
    // Ann asks about her own account and is still refused, so the session's status decides and not
    // whose record it is.
    EXPECT_FALSE(Has(h->As(ann, "kx_RequestUser", {{"name", "ann"}, {"type", "2"}}), "success"));
    EXPECT_FALSE(Has(h->Post("kx_RequestUser", {{"type", "3"}}), "info"));
    // ANN finds ann, so the login is matched without regard to case. The 4, 1 and 40 are the
    // kills, deaths and score sent by Stats.
    EXPECT_EQ(h->As(admin, "kx_RequestUser", {{"name", "ANN"}, {"type", "2"}}).body,
              std::string("success|ann|4|1|40|") + Harness::kAddr + "|0|0|Annie");
    EXPECT_FALSE(Has(h->As(admin, "kx_RequestUser", {{"name", "nobody"}, {"type", "2"}}), "success"));
    BanUser(admin, "ann");
    EXPECT_EQ(h->As(admin, "kx_RequestUser", {{"type", "3"}}).body, "info|2|2|1|0");
}

// Gives the ticket tests their own suite name with the same helpers. A TEST_P suite runs only once
// it is instantiated, hence its own macro line.
class TicketTest : public StaffTest {};
KX_BACKEND_STORAGES(TicketTest);

TEST_P(TicketTest, PlayersAndStaffWorkATicketThrough) {
    const Account admin = Admin();
    const Account ann = h->Create("ann", "Annie");
    auto mine = [&](int type, Fields extra = {}) {
        Fields fields{{"hash", h->Hash({"Annie"})}, {"name", "Annie"}};
        for (auto& f : extra) fields.push_back(f);
        fields.emplace_back("type", std::to_string(type));
        return h->As(ann, "kx_Support", fields);
    };
    // The signed name is the fixed word dev whoever calls, so the rights must come from the
    // session: ann sends these same fields below and is refused.
    auto staff = [&](const Account& as, int type, Fields extra = {}) {
        Fields fields{{"hash", h->Hash({"dev"})}, {"name", "dev"}};
        for (auto& f : extra) fields.push_back(f);
        fields.emplace_back("type", std::to_string(type));
        return h->As(as, "kx_Support", fields);
    };
    EXPECT_FALSE(Has(mine(2), "reply"));
    ASSERT_EQ(mine(1, {{"title", "Lost|coins"}, {"content", "line one\nsuccess|line two"}}).body, "success");
    EXPECT_FALSE(Has(staff(ann, 3), "Lost"));  // players do not see the list
    const auto list = staff(admin, 3);
    const auto rows = Split(list.body, '\n');
    // One ticket gives two pieces, its row and the empty rest after the line break. Had the
    // content's own line break survived, there would be a third.
    ASSERT_EQ(rows.size(), 2u);
    const auto fields = Split(rows[0], '|');
    ASSERT_EQ(fields.size(), 5u);  // separators inside texts were removed
    EXPECT_EQ(fields[0], "Lostcoins");
    EXPECT_EQ(fields[1], "line one successline two");
    EXPECT_EQ(fields[4], "Annie");
    const std::string id = fields[3];
    EXPECT_FALSE(Has(staff(ann, 4, {{"id", id}, {"reply", "no"}}), "success"));
    EXPECT_EQ(staff(admin, 4, {{"id", id}, {"reply", "Refunded."}}).body, "success");
    EXPECT_EQ(mine(2).body, "reply|line one successline two|Refunded.|" + id);
    // Somebody else cannot close it.
    const Account bob = h->Create("bob", "Bobby");
    // Bob's nick and hash match his own session, so what has to stop him is that the ticket
    // belongs to ann.
    EXPECT_FALSE(Has(h->As(bob, "kx_Support",
                           {{"hash", h->Hash({"Bobby"})}, {"name", "Bobby"}, {"id", id}, {"type", "5"}}),
                     "success"));
    EXPECT_EQ(mine(5, {{"id", id}}).body, "success");
    EXPECT_FALSE(Has(mine(2), "reply"));
    // A nick that is not the session's own.
    EXPECT_FALSE(Has(h->As(bob, "kx_Support",
                           {{"hash", h->Hash({"Annie"})},
                            {"name", "Annie"},
                            {"title", "t"},
                            {"content", "c"},
                            {"type", "1"}}),
                     "success"));
}

}  // namespace
}  // namespace kxtest
