// Player data saves and shop purchases.
#include "tests/servers/backend/ProtocolTest.h"

namespace kxtest {
namespace {

// The helpers build correctly hashed requests for an account, so a test that expects a refusal can
// spoil one thing and leave the rest valid.
class DataTest : public ProtocolTest {
protected:
    // The hash covers exactly the string sent as name, which is the login or, with byId, the
    // decimal account id. Coin saves (typ 6) use the id form in these tests.
    backend::ScriptReply Save(const Account& a, Fields fields, const std::string& typ, bool byId = false) {
        const std::string name = byId ? std::to_string(a.id) : a.login;
        fields.emplace_back("name", name);
        fields.emplace_back("typ", typ);
        fields.emplace_back("hash", h->Hash({name}));
        return h->As(a, "kx_DataBase", fields);
    }
    // The line is the full list of items owned after the purchase, not just the new one, and price
    // is what the client claims the new item costs.
    backend::ScriptReply Buy(const Account& a, const std::string& price, const std::string& line) {
        return h->As(a, "kx_Shop",
                     {{"hash", h->Hash({a.login})},
                      {"id", std::to_string(a.id)},
                      {"name", a.login},
                      {"coins", price},
                      {"line", line}});
    }
};
KX_BACKEND_STORAGES(DataTest);

TEST_P(DataTest, SavesReachTheSignInReply) {
    const Account ann = h->Create("ann");
    EXPECT_EQ(Save(ann, {{"kills", "5"}, {"deaths", "2"}, {"score", "700"}}, "1").body, "success");
    EXPECT_EQ(Save(ann, {{"playTime", "60"}}, "3").body, "successpt");
    // Play time adds up while kills, deaths and score are sent as totals: 60 and then 30 must read
    // back as 90 below.
    EXPECT_EQ(Save(ann, {{"playTime", "30"}}, "3").body, "successpt");
    EXPECT_EQ(Save(ann, {{"nick", "Queen_Ann"}}, "4").body, "successcn");
    EXPECT_EQ(Save(ann, {{"flist", "bob/carl"}}, "5").body, "save");
    const Account again = h->Login("ann");
    EXPECT_EQ(again.reply[2], "Queen_Ann");
    EXPECT_EQ(again.reply[3], "5");
    EXPECT_EQ(again.reply[4], "2");
    EXPECT_EQ(again.reply[5], "700");
    EXPECT_EQ(again.reply[6], "90");
    EXPECT_EQ(again.reply[9], "bob/carl");
}

TEST_P(DataTest, BadValuesAreRefusedAndChangeNothing) {
    const Account ann = h->Create("ann");
    h->Create("bob", "Bobby");
    // Taken after both accounts exist, so the comparison at the end covers only what the refused
    // saves did.
    const std::string before = h->Snapshot();
    struct Case {
        Fields fields;
        const char* typ;
    };
    const Case cases[] = {
        {{{"kills", "-1"}, {"deaths", "0"}, {"score", "0"}}, "1"},
        {{{"kills", "1e9"}, {"deaths", "0"}, {"score", "0"}}, "1"},
        {{{"playTime", "999999"}}, "3"},
        {{{"nick", "bobby"}}, "4"},  // taken, any case
        {{{"nick", "Ann|admin"}}, "4"},
        {{{"flist", "a|b"}}, "5"},
        {{{"coins", "-5"}}, "6"},
        {{}, "9"},
    };
    for (const auto& c : cases) {
        const bool byId = std::string(c.typ) == "6";
        const auto reply = Save(ann, c.fields, c.typ, byId);
        // Success replies differ by typ, so both words are checked for each case. A refusal must
        // contain neither.
        for (const char* token : {"success", "save"}) EXPECT_FALSE(Has(reply, token)) << c.typ << reply.body;
    }
    EXPECT_EQ(h->Snapshot(), before);
}

// A coin save carries an absolute balance, but the server applies only its difference from the
// balance this session last saw. The purchase below moves both the stored and the last seen
// balance to 500, so a save of 700 counts as +200.
TEST_P(DataTest, CoinSavesApplyTheChangeSinceThisSessionLastSaw) {
    const Account ann = h->Create("ann");             // 1000 coins
    ASSERT_EQ(Buy(ann, "500", "0,1-").body, "done");  // the client lowers its balance to 500 itself
    // A coin save computed from the client's view (500 + 200 reward).
    EXPECT_EQ(Save(ann, {{"coins", "700"}}, "6", true).body, "save");
    EXPECT_EQ(h->Login("ann").reply[10], "700");
    // A second device signed in at 700 adds 50 while the first one adds 10: both count.
    const Account other = h->Login("ann");
    EXPECT_EQ(Save(other, {{"coins", "750"}}, "6", true).body, "save");
    // This session last saw 700, so 710 means +10 on top of the 750 stored by the other device,
    // giving 760. Storing the sent value as it stands would leave 710 and lose the other device's
    // 50.
    EXPECT_EQ(Save(ann, {{"coins", "710"}}, "6", true).body, "save");
    EXPECT_EQ(h->Login("ann").reply[10], "760");
}

TEST_P(DataTest, ShopTakesTheServerPriceForExactlyOneNewItem) {
    const Account ann = h->Create("ann");  // 1000 coins; weapons cost 0, 500, 800, 1200
    const std::string before = h->Snapshot();
    EXPECT_FALSE(Has(Buy(ann, "1", "0,1-"), "done"));         // price differs from the list
    EXPECT_FALSE(Has(Buy(ann, "500", "0,1-0,2-"), "done"));   // two new items
    EXPECT_FALSE(Has(Buy(ann, "0", "0,0-"), "done"));         // free item
    // The price matches the list here, so the balance of 1000 is the only reason to refuse.
    EXPECT_FALSE(Has(Buy(ann, "1200", "0,3-"), "done"));      // not enough coins
    EXPECT_FALSE(Has(Buy(ann, "100", "0,9-"), "done"));       // not sold
    EXPECT_FALSE(Has(Buy(ann, "500", "0,1-;DROP"), "done"));  // malformed line
    EXPECT_EQ(h->Snapshot(), before);

    EXPECT_EQ(Buy(ann, "500", "0,1-").body, "done");
    // The price of 300 is right, as the purchase two lines below shows, but the line leaves out
    // 0,1 which is already owned. Accepting it would take an item away.
    EXPECT_FALSE(Has(Buy(ann, "300", "2,1-"), "done"));      // drops the owned weapon
    EXPECT_FALSE(Has(Buy(ann, "500", "0,1-0,1-"), "done"));  // nothing new
    EXPECT_EQ(Buy(ann, "300", "0,1-2,1-").body, "done");
    const Account again = h->Login("ann");
    // 1000 - 500 - 300 leaves 200, so the refused attempts in between cost nothing.
    EXPECT_EQ(again.reply[10], "200");
    EXPECT_EQ(again.reply[14], "0,1-2,1-");
}

TEST_P(DataTest, WritesActOnlyForTheSessionsOwnAccount) {
    const Account ann = h->Create("ann");
    Account bob = h->Create("bob");
    const std::string before = h->Snapshot();
    // Bob's session naming Ann.
    Account forged = ann;
    // Name, id and hash are all correct for Ann and only the session belongs to Bob, so a refusal
    // can come only from comparing the session's account with the named one.
    forged.session = bob.session;
    EXPECT_FALSE(Has(Save(forged, {{"kills", "1"}, {"deaths", "0"}, {"score", "99"}}, "1"), "success"));
    EXPECT_FALSE(Has(Save(forged, {{"coins", "99999"}}, "6", true), "save"));
    EXPECT_FALSE(Has(Buy(forged, "500", "0,1-"), "done"));
    // Stale, made-up and missing sessions.
    for (const std::string& token : {std::string(64, 'a'), std::string(""), std::string("x")}) {
        forged.session = token;
        EXPECT_FALSE(Has(Save(forged, {{"playTime", "10"}}, "3"), "successpt"));
    }
    // Posted directly because As works from an account and its session, while this request must
    // have no session field at all.
    EXPECT_FALSE(Has(h->Post("kx_DataBase",
                             {{"playTime", "10"}, {"name", "ann"}, {"typ", "3"}, {"hash", h->Hash({"ann"})}}),
                     "successpt"));
    // Moving the test clock by exactly sessionTtl shows that a session is already expired at the
    // limit itself. This comes last because the sessions created above are of no use afterwards.
    h->now += h->config.sessionTtl;
    EXPECT_FALSE(Has(Save(ann, {{"playTime", "10"}}, "3"), "successpt"));  // expired
    EXPECT_EQ(h->Snapshot(), before);
}

TEST_P(DataTest, WrongHashesAreRefused) {
    const Account ann = h->Create("ann");
    const std::string before = h->Snapshot();
    // Written out by hand because Save would compute the matching hash. The session is Ann's own
    // and valid, so the hash made for bob is the only thing wrong.
    auto reply = h->As(ann, "kx_DataBase",
                       {{"playTime", "10"}, {"name", "ann"}, {"typ", "3"}, {"hash", h->Hash({"bob"})}});
    EXPECT_FALSE(Has(reply, "successpt"));
    reply = h->As(ann, "kx_Shop",
                  {{"hash", "00"},
                   {"id", std::to_string(ann.id)},
                   {"name", "ann"},
                   {"coins", "500"},
                   {"line", "0,1-"}});
    EXPECT_FALSE(Has(reply, "done"));
    EXPECT_EQ(h->Snapshot(), before);
}

// Runs with legacyUnsignedRequests on, where a request without a session is accepted on its hash
// alone.
class LegacyDataTest : public DataTest {
    void Configure(backend::Config& config) override { config.legacyUnsignedRequests = true; }
};
KX_BACKEND_STORAGES(LegacyDataTest);

TEST_P(LegacyDataTest, BareRequestsWorkForOldClients) {
    Account ann = h->Create("ann");
    ann.session.clear();
    // The bare protocol: no session field at all.
    const auto reply = h->Post("kx_DataBase", {{"coins", "1234"},
                                               {"name", std::to_string(ann.id)},
                                               {"typ", "6"},
                                               {"hash", h->Hash({std::to_string(ann.id)})}});
    EXPECT_EQ(reply.body, "save");
    // With no session there is no last seen balance to compare with, and the sent 1234 ends up as
    // the balance itself.
    EXPECT_EQ(h->Login("ann").reply[10], "1234");
    // A session that is given must still be valid.
    EXPECT_FALSE(Has(h->Post("kx_DataBase", {{"coins", "1"},
                                             {"name", std::to_string(ann.id)},
                                             {"typ", "6"},
                                             {"hash", h->Hash({std::to_string(ann.id)})},
                                             {"session", "bad"}}),
                     "save"));
}

}  // namespace
}  // namespace kxtest
