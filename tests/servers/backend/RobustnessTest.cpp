// Hostile input: malformed forms, oversized and invalid fields, and SQL-injection strings in
// every field each get a refusal and leave the data as it was.
#include "tests/servers/backend/ProtocolTest.h"

namespace kxtest {
namespace {

class RobustnessTest : public ProtocolTest {
protected:
    // Lowers the price of a clan so that founding one fits into the 1000 coins an account
    // registers with.
    void Configure(backend::Config& config) override { config.clanPrice = 100; }
};
KX_BACKEND_STORAGES(RobustnessTest);

// Bodies go to Handle as raw text because Post would encode them, turning "%ZZ" into a valid
// "%25ZZ". They carry no hash or session, and still every script has to answer 400, the status for
// a malformed form.
TEST_P(RobustnessTest, MalformedFormsAreRefusedByEveryScript) {
    h->Create("ann");
    const std::string before = h->Snapshot();
    std::string manyFields;
    for (int i = 0; i < 40; ++i) manyFields.append("f").append(std::to_string(i)).append("=1&");
    // Bad hex digits, bytes that cannot occur in UTF-8, a 20 KiB value and a form of 40 fields:
    // %FF%FE has valid hex digits, so it is the decoded bytes that must be rejected.
    const std::vector<std::string> bodies = {
        "name=%ZZ",    "name=ann&password=%FF%FE", "name=" + std::string(20 * 1024, 'a'), manyFields,
        "name=%C0%80",  // overlong encoding of NUL
    };
    for (const char* script :
         {"kx_Login", "kx_Register", "kx_DataBase", "kx_Ranking", "kx_BanList", "kx_Ban", "kx_ResetPassword",
          "kx_ChangePassword", "kx_RequestUser", "kx_Support", "kx_Clan", "kx_Shop"}) {
        for (const auto& body : bodies) {
            const auto reply = h->Get().Handle({script, "POST", body, "", Harness::kAddr});
            EXPECT_EQ(reply.status, 400) << script << " " << body.substr(0, 30);
        }
    }
    // Taken after all scripts have run, so a single row written by any of the refused requests
    // shows up here.
    EXPECT_EQ(h->Snapshot(), before);
}

// One request that is valid as written, with the token its reply contains on success. An empty
// freeText matches no field name, so then every field gets spoiled.
struct Probe {
    std::string script;
    Fields fields;
    std::string token;
    std::string freeText;  // a field that takes any text (a new password), not spoiled
};

// The probes run in order and build on each other: the typ 4 probe renames Annie to Ann_2, the
// name the later kx_Support probe signs with, and the password change comes last.
TEST_P(RobustnessTest, InjectionStringsInEveryFieldAreRefused) {
    const Account ann = h->Create("ann", "Annie");
    const Account bob = h->Create("bob", "Bobby");
    const std::string annId = std::to_string(ann.id);
    const auto founded = h->As(bob, "kx_Clan",
                               {{"type", "3"},
                                {"hash", h->Hash({})},
                                {"clanID", "Bobs"},
                                {"desc", "d"},
                                {"userID", std::to_string(bob.id)},
                                {"settings", "0,0,"}});
    const std::string clan = Split(founded.body, '|').at(1);
    // Has to succeed, because the ticket opened here supplies the id for a later probe.
    ASSERT_EQ(h->As(ann, "kx_Support",
                    {{"hash", h->Hash({"Annie"})},
                     {"name", "Annie"},
                     {"title", "t"},
                     {"content", "c"},
                     {"type", "1"}})
                  .body,
              "success");
    // This test opens a single ticket in fresh storage, so the highest id is that ticket's.
    const std::string ticket = std::to_string(h->QueryInt("SELECT MAX(id) FROM tickets"));

    // Each probe succeeds as it stands; it is posted with every field spoiled first.
    const std::vector<Probe> probes = {
        {"kx_DataBase",
         {{"kills", "3"},
          {"deaths", "1"},
          {"score", "30"},
          {"name", "ann"},
          {"typ", "1"},
          {"hash", h->Hash({"ann"})}},
         "success"},
        {"kx_DataBase",
         {{"playTime", "60"}, {"name", "ann"}, {"typ", "3"}, {"hash", h->Hash({"ann"})}},
         "successpt"},
        {"kx_DataBase",
         {{"name", "ann"}, {"nick", "Ann_2"}, {"typ", "4"}, {"hash", h->Hash({"ann"})}},
         "successcn"},
        {"kx_DataBase",
         {{"name", "ann"}, {"flist", "bob/carl"}, {"typ", "5"}, {"hash", h->Hash({"ann"})}},
         "save"},
        {"kx_DataBase",
         {{"coins", "900"}, {"name", annId}, {"typ", "6"}, {"hash", h->Hash({annId})}},
         "save"},
        {"kx_Shop",
         {{"hash", h->Hash({"ann"})}, {"id", annId}, {"name", "ann"}, {"coins", "500"}, {"line", "0,1-"}},
         "done"},
        {"kx_Support",
         {{"hash", h->Hash({"Ann_2"})}, {"name", "Ann_2"}, {"id", ticket}, {"type", "5"}},
         "success"},
        {"kx_Clan", {{"type", "12"}, {"hash", h->Hash({})}, {"clanID", clan}, {"userID", annId}}, "done"},
        {"kx_ChangePassword",
         {{"id", annId}, {"password", "secret1"}, {"newpassword", "secret2"}, {"hash", h->Hash({annId})}},
         "success",
         "newpassword"},
    };
    // The last two are not SQL: one is invalid UTF-8, the other is all digits and would pass a
    // digits-only check, so it has to fail on its length or range.
    const std::vector<std::string> poison = {"' OR '1'='1",      "1; DROP TABLE accounts; --",
                                             "1) OR (1=1",       "0 UNION SELECT pw_hash FROM accounts",
                                             "\xF0\x28\x8C\x28", std::string(20 * 1024, '9')};
    for (const auto& probe : probes) {
        // Taken anew for each probe, since the valid request at the end of the previous round
        // changed the data.
        const std::string before = h->Snapshot();
        for (size_t i = 0; i < probe.fields.size(); ++i) {
            // Any text is a valid new password, so a poison string here would be accepted and
            // change the account.
            if (probe.fields[i].first == probe.freeText) continue;
            for (const auto& bad : poison) {
                // Starts from a fresh copy each time, so exactly one field is bad and the refusal
                // can be put down to it.
                Fields spoiled = probe.fields;
                spoiled[i].second = bad;
                const auto reply = h->As(ann, probe.script, spoiled);
                EXPECT_FALSE(Has(reply, probe.token)) << probe.script << " field " << spoiled[i].first
                                                      << " = " << bad.substr(0, 20) << ": " << reply.body;
            }
        }
        // Must come before the valid request below, which does change the data.
        EXPECT_EQ(h->Snapshot(), before) << probe.script;
        // Shows that the request is accepted without the poison; otherwise the refusals above
        // could come from a wrong hash or a missing field.
        EXPECT_TRUE(Has(h->As(ann, probe.script, probe.fields), probe.token))
            << probe.script << " as it stands";
    }
}

TEST_P(RobustnessTest, FreeTextIsStoredAsTextNeverAsSql) {
    const Account ann = h->Create("ann", "Annie");
    const std::string evil = "x'); DROP TABLE clans; --";
    const auto founded = h->As(ann, "kx_Clan",
                               {{"type", "3"},
                                {"hash", h->Hash({})},
                                {"clanID", "Safe"},
                                {"desc", evil},
                                {"userID", std::to_string(ann.id)},
                                {"settings", "1,1,"}});
    // A refusal ends the test here, before [1] is read without a bounds check.
    ASSERT_EQ(Split(founded.body, '|')[0], "done");
    const std::string clan = Split(founded.body, '|')[1];
    // Piece 7, counted from 0, is the description. The string contains no "|", so splitting the
    // reply leaves it in one piece.
    EXPECT_EQ(
        Split(h->As(ann, "kx_Clan", {{"type", "1"}, {"hash", h->Hash({})}, {"clanID", clan}}).body, '|')[7],
        evil);
    // Fails if the DROP TABLE inside the description was ever executed.
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM clans"), 1);
    // A search by an injection string finds nothing rather than everything.
    EXPECT_FALSE(
        Has(h->Post("kx_Clan", {{"type", "9"}, {"hash", h->Hash({})}, {"clanID", "' OR '1'='1"}}), "yes"));
    // Starts with the real clan id, so a lookup that read just the leading part would find the
    // clan and answer "yes".
    EXPECT_FALSE(
        Has(h->Post("kx_Clan", {{"type", "1"}, {"hash", h->Hash({})}, {"clanID", clan + " OR 1=1"}}), "yes"));
}

}  // namespace
}  // namespace kxtest
