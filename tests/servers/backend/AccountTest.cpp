// Sign-in screen scripts: start-up, sign-in, registration, activation, password change and reset.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "servers/backend/Crypto.h"
#include "tests/servers/backend/ProtocolTest.h"

namespace kxtest {
namespace {

// Runs with the base fixture's configuration; the tests that need mailed activation have a fixture
// of their own below, because that setting changes what registration accepts.
class AccountTest : public ProtocolTest {};
KX_BACKEND_STORAGES(AccountTest);

TEST_P(AccountTest, InitAnswersAddressAndVersion) {
    // The last argument is the caller's address, which the script echoes before the version. The
    // script answers GET, and a POST gets 405.
    const auto reply = h->GetScript("kx_Init", "", "192.0.2.7");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "192.0.2.7|1.0");
    EXPECT_EQ(h->Post("kx_Init", {}).status, 405);
}

TEST_P(AccountTest, SignInReplyHasTheClientLayoutAndASession) {
    h->Register("ann", "Annie");
    const Account ann = h->Login("ann");
    // Stops the test here if the reply is short, because the checks below index into it directly.
    ASSERT_GE(ann.reply.size(), 16u);
    EXPECT_EQ(ann.reply[0], "success");
    EXPECT_EQ(ann.reply[1], "ann");
    EXPECT_EQ(ann.reply[2], "Annie");
    // A new account starts with zeros here. Field 7 is the staff role, which the staff test at the
    // end of this suite expects to be 1 for an administrator.
    for (int i : {3, 4, 5, 6, 7}) EXPECT_EQ(ann.reply[i], "0") << i;
    EXPECT_GT(ann.id, 0);
    EXPECT_EQ(ann.reply[9], "");               // friends
    EXPECT_EQ(ann.reply[10], "1000");          // starting coins
    EXPECT_EQ(ann.reply[11], Harness::kAddr);  // address on file
    EXPECT_EQ(ann.reply[12], "-1");            // no clan
    EXPECT_EQ(ann.reply[13], "");              // invitations
    EXPECT_EQ(ann.reply[14], "");              // owned items
    EXPECT_EQ(ann.session.size(), 64u);
    EXPECT_NE(h->Login("ann").session, ann.session);  // a fresh token per sign-in
    // With the two sign-ins above this makes 32 for one account, yet 20 session rows remain. The
    // clock moves a second each time, so the sessions differ in age.
    for (int i = 0; i < 30; ++i) {
        h->now += 1;
        h->Login("ann");
    }
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM sessions"), 20);  // devices per account are bounded
    // Login names are case-insensitive; the reply carries the stored spelling.
    EXPECT_EQ(h->Login("ANN").reply[1], "ann");
}

TEST_P(AccountTest, RegistrationUsesServerStartingValuesWhateverTheClientSends) {
    // The hash covers the login and the password, in that order, so the request is well formed and
    // gets accepted; the claimed kills, score, coins and address must then be ignored rather than
    // cause a refusal.
    const auto reply = h->Post("kx_Register", {{"name", "cheat"},
                                               {"nick", "Cheat"},
                                               {"password", "secret1"},
                                               {"kills", "999"},
                                               {"deaths", "0"},
                                               {"score", "99999"},
                                               {"coins", "999999"},
                                               {"email", "none"},
                                               {"multiemail", "1"},
                                               {"emailVerification", "1"},
                                               {"uIP", "1.1.1.1"},
                                               {"hash", h->Hash({"cheat", "secret1"})}});
    ASSERT_EQ(reply.body, "success");
    const Account cheat = h->Login("cheat");
    EXPECT_EQ(cheat.reply[3], "0");
    EXPECT_EQ(cheat.reply[5], "0");
    EXPECT_EQ(cheat.reply[10], "1000");
    EXPECT_EQ(cheat.reply[11], Harness::kAddr);  // the address the server saw, not "uIP"
}

TEST_P(AccountTest, SignInErrorCodes) {
    h->Register("ann");
    // Code 1 means there is no such login, which includes an empty one, and code 2 means the
    // password is wrong.
    EXPECT_EQ(h->Post("kx_Login", {{"name", "nobody"}, {"password", "x"}}).body, "1");
    EXPECT_EQ(h->Post("kx_Login", {{"name", "ann"}, {"password", "wrong1"}}).body, "2");
    EXPECT_EQ(h->Post("kx_Login", {{"name", ""}, {"password", ""}}).body, "1");
}

TEST_P(AccountTest, RegistrationErrorCodes) {
    h->Register("ann", "Annie");
    // Sends a registration with a matching hash, so that a refusal comes from the login, nick or
    // e-mail under test. The refused calls for "bob" must store nothing, or the last call, which
    // uses the same login and nick, could not succeed.
    auto reg = [&](const std::string& login, const std::string& nick, const std::string& email) {
        return h
            ->Post("kx_Register", {{"name", login},
                                   {"nick", nick},
                                   {"password", "secret1"},
                                   {"email", email},
                                   {"hash", h->Hash({login, "secret1"})}})
            .body;
    };
    EXPECT_EQ(reg("ANN", "Other", "none"), "3");                               // login taken, any case
    EXPECT_EQ(reg("bob", "annie", "none"), "3");                               // nick taken
    // Relies on Register having filed this address for "ann", although the call above does not
    // pass one.
    EXPECT_EQ(reg("bob", "Bob", "ann@example.org"), "5");                      // e-mail taken
    EXPECT_EQ(reg("bo", "Bob", "none").find("success"), std::string::npos);    // too short
    EXPECT_EQ(reg("b-ob", "Bob", "none").find("success"), std::string::npos);  // pattern
    // The bar separates the fields of a reply, so a nick containing one would shift every field
    // after it.
    EXPECT_EQ(reg("bob", "B|ob", "none").find("success"), std::string::npos);
    EXPECT_EQ(reg("bob", "Bob", "bob@example.org"), "success");
}

class VerifiedAccountTest : public ProtocolTest {
    // With verification on, registration needs a usable e-mail address: "none", which the suite
    // above registers without trouble, gets code 4 here.
    void Configure(backend::Config& config) override { config.emailVerification = true; }
};
KX_BACKEND_STORAGES(VerifiedAccountTest);

TEST_P(VerifiedAccountTest, NewAccountsSignInOnlyAfterTheMailedLink) {
    auto reg = [&](const std::string& email) {
        return h
            ->Post("kx_Register", {{"name", "ann"},
                                   {"nick", "Ann"},
                                   {"password", "secret1"},
                                   {"email", email},
                                   {"hash", h->Hash({"ann", "secret1"})}})
            .body;
    };
    EXPECT_EQ(reg("none"), "4");
    EXPECT_EQ(reg("not-an-address"), "4");
    ASSERT_EQ(reg("ann@example.org"), "success");
    // The account exists and the password is right, but until activation the sign-in answers code
    // 7.
    EXPECT_EQ(h->Post("kx_Login", {{"name", "ann"}, {"password", "secret1"}}).body, "7");

    const auto files = h->OutboxFiles();
    // One file also shows that the two refused registrations sent no mail.
    ASSERT_EQ(files.size(), 1u);
    const std::string mail = h->ReadFile(files[0]);
    EXPECT_NE(mail.find("To: ann@example.org"), std::string::npos);
    const size_t at = mail.find("token=");
    ASSERT_NE(at, std::string::npos);
    // Takes the text between "token=" (6 characters) and the end of the line: with the match at
    // 100 and the line end at 140, that is 34 characters from 106. Without a line end the count
    // becomes huge and substr stops at the end of the mail.
    const std::string token = mail.substr(at + 6, mail.find_first_of("\r\n", at) - at - 6);

    EXPECT_EQ(h->GetScript("kx_Activate", "token=wrong").body.find("active."), std::string::npos);
    EXPECT_NE(h->GetScript("kx_Activate", "token=" + token).body.find("active"), std::string::npos);
    EXPECT_EQ(h->Login("ann").reply[0], "success");
    EXPECT_NE(h->GetScript("kx_Activate", "token=" + token).body.find("not valid"),
              std::string::npos);  // one use
}

// Login names are public: failures aimed at a victim from elsewhere must not keep it out.
TEST_P(AccountTest, FailuresLockOnlyTheirAddressAndDelayTheAccountBriefly) {
    h->Register("ann");
    const std::string attacker = "203.0.113.9";
    auto login = [&](const std::string& password, const std::string& addr) {
        return h->Post("kx_Login", {{"name", "ann"}, {"password", password}}, addr).body;
    };
    // The clock stands still here, so these failures all fall within the same second. Each is
    // still checked and answered with code 2; the limit takes effect from the next attempt on.
    for (int i = 0; i < h->config.loginMaxFailures; ++i) EXPECT_EQ(login("wrong1", attacker), "2");
    for (int i = 0; i < 5; ++i) EXPECT_NE(login("wrong1", attacker).find("too many"), std::string::npos);
    EXPECT_NE(login("secret1", attacker).find("too many"), std::string::npos);  // that pair is locked

    // The owner from an address that has not failed waits a second, not a quarter of an hour.
    const std::string early = login("secret1", Harness::kAddr);
    EXPECT_EQ(early.find("success"), std::string::npos);
    // The wait is 1 s when the failures have just reached the limit. The six refused attempts
    // above must not count as further failures, or the wait would be longer by now.
    EXPECT_NE(early.find("try again in 1 s"), std::string::npos) << early;
    h->now += 1;
    EXPECT_EQ(h->Login("ann").reply[0], "success");
    // The owner's successful sign-in must not lift the lock on the other address.
    EXPECT_NE(login("secret1", attacker).find("too many"), std::string::npos);
    h->now += h->config.loginLockoutSeconds;
    EXPECT_EQ(Split(login("secret1", attacker), '|')[0], "success");
}

TEST_P(AccountTest, GuessesFromManyAddressesDelayTheAccountUpToACap) {
    h->Register("bob");
    // The wait doubles with each failure past the limit: 1 s at the limit, 2 s one later, and 2^10
    // = 1024 s ten later.
    const int guesses = h->config.loginMaxFailures + 10;  // uncapped, the wait would be 1024 s
    for (int i = 0; i < guesses; ++i) {
        // Waiting out the longest delay before each guess gets the password checked and the
        // failure counted. Without this step later guesses would be told to wait and the delay
        // would stop growing. A new address per guess keeps the lock on a single address out of
        // play.
        h->now += h->config.loginDelayMaxSeconds;
        EXPECT_EQ(
            h->Post("kx_Login", {{"name", "bob"}, {"password", "wrong1"}}, "198.51.100." + std::to_string(i))
                .body,
            "2");
    }
    EXPECT_NE(h->Post("kx_Login", {{"name", "bob"}, {"password", "secret1"}}).body.find("try again in"),
              std::string::npos);
    // The cap is what makes this wait long enough; the uncapped delay would still be running if
    // the cap is below 1024 s.
    h->now += h->config.loginDelayMaxSeconds;
    EXPECT_EQ(h->Login("bob").reply[0], "success");
}

TEST_P(AccountTest, AnAddressGuessingManyAccountsIsSlowedNotLockedOut) {
    h->Register("ann");
    const std::string shared = "198.51.100.1";
    // Each name is tried once, so no single account collects failures and the count for the
    // address alone causes the delay.
    for (int i = 0; i < h->config.addressMaxFailures; ++i)
        h->Post("kx_Login", {{"name", "guess" + std::to_string(i)}, {"password", "x"}}, shared);
    // Even the right password for an account without any failures is held back from this address.
    EXPECT_NE(
        h->Post("kx_Login", {{"name", "ann"}, {"password", "secret1"}}, shared).body.find("try again in"),
        std::string::npos);
    // Another address signs in as usual, and so does the shared one a moment later.
    EXPECT_EQ(
        Split(h->Post("kx_Login", {{"name", "ann"}, {"password", "secret1"}}, "198.51.100.2").body, '|')[0],
        "success");
    h->now += 1;
    EXPECT_EQ(Split(h->Post("kx_Login", {{"name", "ann"}, {"password", "secret1"}}, shared).body, '|')[0],
              "success");
}

// Which logins exist shows in code 1 anyway; still, an unknown one costs a password check too,
// so that its answer comes as late as a wrong password's.
TEST_P(AccountTest, UnknownLoginsCostAPasswordCheckToo) {
    h->Register("ann");
    for (const char* name : {"ann", "nobody"}) {
        SCOPED_TRACE(name);
        // Registration has already run a hash, so the test compares the counter before and after
        // the sign-in instead of expecting a fixed total. Exactly one more is required in both
        // cases: a known login with a wrong password, and an unknown login.
        const int64_t before = h->Get().PasswordHashesRun();
        h->Post("kx_Login", {{"name", name}, {"password", "wrong1"}});
        EXPECT_EQ(h->Get().PasswordHashesRun(), before + 1);
    }
}

TEST_P(AccountTest, PasswordChangeNeedsOwnSessionAndCurrentPassword) {
    const Account ann = h->Create("ann");
    const Account bob = h->Create("bob");
    const std::string id = std::to_string(ann.id);
    // The request names ann's ID whoever sends it; the session passed in decides whether the
    // sender may change that account. The hash covers the ID alone.
    auto change = [&](const Account& as, const std::string& current) {
        return h
            ->As(as, "kx_ChangePassword",
                 {{"id", id}, {"password", current}, {"newpassword", "better1"}, {"hash", h->Hash({id})}})
            .body;
    };
    EXPECT_EQ(change(bob, "secret1"), "8");  // another account's session
    EXPECT_EQ(change(ann, "wrong12"), "2");
    EXPECT_EQ(change(ann, "secret1"), "success");
    // The old password must stop working as soon as the new one is stored.
    EXPECT_EQ(h->Post("kx_Login", {{"name", "ann"}, {"password", "secret1"}}).body, "2");
    EXPECT_EQ(h->Login("ann", "better1").reply[0], "success");
    // The current password and the hash are right here, so the missing session is what gets code
    // 8.
    EXPECT_EQ(
        h->Post("kx_ChangePassword",
                {{"id", id}, {"password", "better1"}, {"newpassword", "x12345"}, {"hash", h->Hash({id})}})
            .body,
        "8");  // no session at all
}

TEST_P(AccountTest, ResetWorksOnlyWithTheMailedKey) {
    h->Register("ann");
    // Step 1 asks for a key by mail and is hashed over the e-mail address, while step 2 sets the
    // password and is hashed over the login.
    auto step1 = [&](const std::string& name, const std::string& email) {
        return h
            ->Post("kx_ResetPassword", {{"name", name},
                                        {"email", email},
                                        {"key", "ZT-clientky"},
                                        {"step", "1"},
                                        {"hash", h->Hash({email})}})
            .body;
    };
    auto step2 = [&](const std::string& key, const std::string& password = "fresh12") {
        return h
            ->Post("kx_ResetPassword", {{"name", "ann"},
                                        {"password", password},
                                        {"step", "2"},
                                        {"hash", h->Hash({"ann"})},
                                        {"key", key}})
            .body;
    };
    // Login and address must belong to the same account; a mismatch on either side gives code 9.
    EXPECT_EQ(step1("ann", "bob@example.org"), "9");
    EXPECT_EQ(step1("bob", "ann@example.org"), "9");
    ASSERT_EQ(step1("ann", "ann@example.org"), "success");
    const auto files = h->OutboxFiles();
    // One mail means that the two refused requests above sent none.
    ASSERT_EQ(files.size(), 1u);
    const std::string mail = h->ReadFile(files[0]);
    const size_t at = mail.find("ZT-");
    ASSERT_NE(at, std::string::npos);
    // A key is "ZT-" and 8 more characters, 11 in all. The client's own "ZT-clientky" has the same
    // length, so step 2 must refuse it for its value and not for its form.
    const std::string key = mail.substr(at, 11);

    EXPECT_EQ(step2("ZT-clientky").find("success"),
              std::string::npos);  // the client's own key proves nothing
    // Also shows that the failed attempt just before did not use up the mailed key.
    EXPECT_EQ(step2(key), "success");
    EXPECT_EQ(h->Login("ann", "fresh12").reply[0], "success");
    EXPECT_EQ(step2(key, "again12").find("success"), std::string::npos);  // used up
}

TEST_P(AccountTest, ResetKeysExpireAndAllowFewAttempts) {
    h->Register("ann");
    auto step1 = [&] {
        return h
            ->Post("kx_ResetPassword", {{"name", "ann"},
                                        {"email", "ann@example.org"},
                                        {"key", "x"},
                                        {"step", "1"},
                                        {"hash", h->Hash({"ann@example.org"})}})
            .body;
    };
    // Reads the newest mail, which relies on the outbox list ending with it. If the mail held no
    // key, substr would throw, because find would return npos.
    auto lastKey = [&] {
        const std::string mail = h->ReadFile(h->OutboxFiles().back());
        return mail.substr(mail.find("ZT-"), 11);
    };
    auto step2 = [&](const std::string& key) {
        return h
            ->Post("kx_ResetPassword", {{"name", "ann"},
                                        {"password", "fresh12"},
                                        {"step", "2"},
                                        {"hash", h->Hash({"ann"})},
                                        {"key", key}})
            .body;
    };
    ASSERT_EQ(step1(), "success");
    std::string key = lastKey();
    // One second past the key's lifetime, so even the right key is refused.
    h->now += h->config.resetKeyTtl + 1;
    EXPECT_EQ(step2(key).find("success"), std::string::npos);

    h->now += 1;  // distinct mail file name
    ASSERT_EQ(step1(), "success");
    key = lastKey();
    // Wrong guesses use up the attempts allowed for this key, after which the right one is refused
    // although it has not expired.
    for (int i = 0; i < h->config.resetMaxAttempts; ++i) step2("ZT-guess" + std::to_string(i));
    EXPECT_EQ(step2(key).find("success"), std::string::npos);  // locked after the attempts
}

TEST_P(AccountTest, PlatformAccountsNeedAFreshPlatformCode) {
    h->config.platformAuthKey = "platform-key";
    // Opens the backend again so that it runs with the key just configured.
    ASSERT_TRUE(h->Open());
    const std::string id = "g1234567";
    // The password is simply the ID followed by the nick, so anyone who knows both can build it.
    // That is why these accounts need a code as well.
    const std::string derived = id + "Player One";
    const std::string code = backend::IssuePlatformAuthCode("platform-key", id, h->now + 60);
    auto reg = [&](const std::string& authcode) {
        return h
            ->Post("kx_Register", {{"name", id},
                                   {"nick", "Player One"},
                                   {"password", derived},
                                   {"email", "p1@example.org"},
                                   {"hash", h->Hash({id, derived})},
                                   {"authcode", authcode}})
            .body;
    };
    EXPECT_EQ(reg("1.bad").find("success"), std::string::npos);
    ASSERT_EQ(reg(code), "success");
    // The derived password alone is no proof.
    EXPECT_EQ(h->Post("kx_Login", {{"name", id}, {"password", derived}}).body, "2");
    auto login = [&](const std::string& authcode) {
        return h->Post("kx_Login", {{"name", id}, {"password", derived}, {"authcode", authcode}}).body;
    };
    // The code used for registration still works for the first sign-in; it is the sign-in that
    // spends it.
    EXPECT_EQ(Split(login(code), '|')[0], "success");
    // A code signs in once; a fresh one signs in again.
    EXPECT_EQ(login(code), "2");
    // Expiry at 61 s instead of 60 keeps this code different from the one already spent.
    EXPECT_EQ(Split(login(backend::IssuePlatformAuthCode("platform-key", id, h->now + 61)), '|')[0],
              "success");
    h->now += 120;
    EXPECT_EQ(login(backend::IssuePlatformAuthCode("platform-key", id, h->now - 1)), "2");  // expired
}

TEST_P(AccountTest, StaffFromConfigGetTheirRoleAtRegistration) {
    // The map is keyed by login name, and the backend is opened again below to take it in. Field 7
    // of the sign-in reply then shows the role.
    h->config.staff["boss"] = backend::StaffRole::Admin;
    ASSERT_TRUE(h->Open());
    EXPECT_EQ(h->Create("boss").reply[7], "1");
    EXPECT_EQ(h->Create("pleb").reply[7], "0");
}

// Password hashing runs in helper processes: one killed (for its memory, say) costs at most the
// request it was serving, and the next request gets a new helper.
TEST(PasswordHelperTest, AHelperThatDiesIsReplaced) {
    // A plain test with its own harness, on one storage, since the helpers do not depend on where
    // accounts are kept.
    Harness h("sqlite");
    ASSERT_TRUE(h.Open());
    h.Register("ann");
    auto login = [&] {
        return Split(h.Post("kx_Login", {{"name", "ann"}, {"password", "secret1"}}).body, '|')[0];
    };
    // A first sign-in makes sure password hashing has run, so there is a helper to kill.
    ASSERT_EQ(login(), "success");
    int killed = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        // Process directories in /proc have purely numeric names; the rest is skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may itself contain blanks or a closing
        // parenthesis, so parsing starts after the last one: "12 (a) b) S 7" leaves "S 7", state S
        // and parent 7. If the process has ended meanwhile, the line is empty, npos + 1 wraps to
        // 0, and parent stays 0, which matches nothing.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string name;
        // Arguments in cmdline are separated by zero bytes, so this reads just the first one.
        std::getline(cmdline, name, '\0');
        // Checking the parent spares helpers that belong to another test process on the same
        // machine.
        if (parent == ::getpid() && name == "kx-password-helper" && ::kill(std::stoi(pid), SIGKILL) == 0)
            ++killed;
    }
    // Without a kill the sign-ins below would prove nothing.
    ASSERT_GT(killed, 0);
    const std::string first = login();
    // Either outcome is fine for the request that meets the dead helper; the one after it must
    // succeed.
    EXPECT_TRUE(first == "success" || first == "error: server busy, try again") << first;
    EXPECT_EQ(login(), "success");
}

}  // namespace
}  // namespace kxtest
