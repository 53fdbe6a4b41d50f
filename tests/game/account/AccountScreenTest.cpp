// The sign-in screen's own rules: what it does with replies it cannot read, the remembered
// password, and the forms' checks.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "game/account/PlatformSignIn.h"
#include "game/account/kx_AccountButton.h"
#include "game/account/kx_BanSystem.h"
#include "game/account/kx_ChangePassword.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_ResetPassword.h"
#include "game/account/kx_SignIn.h"
#include "game/account/kx_SignUp.h"
#include "platform/engine/Credentials.h"
#include "platform/engine/Settings.h"
#include "platform/http/HttpSystem.h"
#include "tests/game/account/AccountWorld.h"

using kxtest::AccountWorld;

namespace {

// A server that answers every script with fixed texts.
class FakeBackend {
public:
    // Answers the start-up, sign-in and ban-list requests, so a world pointed at Url() can finish
    // its start-up. The default start-up reply is an address and a version; "1.0" equals the game
    // version AccountWorld writes by default, so the screen is not held up as outdated.
    explicit FakeBackend(std::string loginReply, std::string initReply = "127.0.0.1|1.0") {
        m_server.Get("/kx_Init.php", [initReply](const httplib::Request&, httplib::Response& res) {
            res.set_content(initReply, "text/plain");
        });
        m_server.Post("/kx_Login.php",
                      [reply = std::move(loginReply)](const httplib::Request&, httplib::Response& res) {
                          res.set_content(reply, "text/plain");
                      });
        // WaitIdle also waits until the ban list has been examined, so this script needs an answer
        // even in tests that have nothing to do with bans.
        m_server.Post("/kx_BanList.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("empty", "text/plain");
        });
        // Binding comes before the thread starts, so the port the system picked is already known
        // when Url() is first called. The constructor then waits until the server really runs, so
        // a stop() cannot come before the listening has begun.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    // listen_after_bind() blocks its thread until stop() is called, so stopping must come before
    // the join. Without the join, destroying a thread that is still joinable would end the whole
    // test program.
    ~FakeBackend() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Reads in binary mode, so the text holds the file's exact bytes. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(AccountScreen, UnreadableSuccessReplyStopsTheSignInWithAClearMessage) {
    // The second text is what must appear in the log. Fields count from zero with "success" as
    // field 0: in the second reply "0" is field 7 and "x" is field 8, hence "field 8". In the
    // third reply field 8 is the number 9, and the fault lies in field 13, where "z" stands in the
    // list "3,z,".
    const std::pair<const char*, const char*> cases[] = {
        {"success|a|b|1|2", "fields"},                               // too few fields
        {"success|a|b|1|2|3|4|0|x|f|5|ip|-1||", "field 8"},          // account ID not a number
        {"success|a|b|1|2|3|4|0|9|f|5|ip|-1|3,z,|", "invitations"},  // a bad invitation piece
    };
    for (auto [reply, logged] : cases) {
        FakeBackend fake(reply);
        // The world (and its connections) goes before the server, which then has nothing to wait for.
        AccountWorld world(fake.Url(), "key");
        world.OpenLogin();
        ASSERT_TRUE(world.WaitIdle());
        world.Login()->Login("a", "pw");
        // StepUntil tests its condition before it steps, so without this frame a sign-in that has
        // not yet raised isRequesting would count as finished.
        world.StepFrames(1);
        ASSERT_TRUE(world.StepUntil([&] { return !world.Login()->isRequesting; }));
        EXPECT_EQ(world.Login()->LogTextValue(), "Sign in failed: the server sent an unreadable reply")
            << reply;
        // The player sees one general message for each of these replies, while the log names the
        // part that failed. Neither the screen nor the database object may count the user as
        // signed in after a reply that was only partly readable.
        EXPECT_FALSE(world.Login()->isLogin) << reply;
        EXPECT_FALSE(world.DataBase()->isLogged) << reply;
        EXPECT_TRUE(world.World().CaptureLog().Contains(logged)) << reply;
    }
}

TEST(AccountScreen, UnreachableBackendLeavesTheScreenIdleOnPanelZero) {
    // Nothing is expected to listen on port 1 of the loopback address, so connections are refused
    // quickly. Several tests below use the same address because they need the scene but no
    // answers.
    AccountWorld world("http://127.0.0.1:1/", "key");
    world.OpenLogin();
    ASSERT_TRUE(world.WaitIdle());
    EXPECT_EQ(world.Login()->ActivePanel(), 0);
    // The address comes from the start-up reply, which never arrives here, so it stays empty;
    // guest play is not offered either.
    EXPECT_TRUE(world.Login()->currentIP.empty());
    EXPECT_FALSE(world.Login()->GuestAllowed());
    world.Login()->Login("someone", "pw");
    world.StepFrames(1);
    ASSERT_TRUE(world.StepUntil([&] { return !world.Login()->isRequesting; }));
    EXPECT_EQ(world.Login()->LogTextValue(), "");  // transport failures are only logged
    EXPECT_TRUE(world.World().CaptureLog().Contains(core::LogLevel::Error, "Error: "));
}

// Without a backend address (or with a malformed one) nothing goes out: the requests fail at once
// with the malformed-address line and the screen stays usable.
TEST(AccountScreen, NoBackendAddressSendsNothingAndLeavesTheScreenIdle) {
    for (const char* base : {"", "kx_host/"}) {
        AccountWorld world(base, "key");
        world.OpenLogin();
        ASSERT_TRUE(world.WaitIdle()) << base;
        world.Login()->Login("someone", "pw");
        world.StepFrames(1);
        ASSERT_TRUE(world.StepUntil([&] { return !world.Login()->isRequesting; })) << base;
        // A null result shows that this world has no HTTP system at all, which is stronger proof
        // than a failed request that nothing was sent.
        EXPECT_EQ(world.World().GetSystem<http::HttpSystem>(), nullptr) << base;  // never reached
        EXPECT_TRUE(world.World().CaptureLog().Contains(core::LogLevel::Error, "URL is not well formed"))
            << base;
        // WaitIdle accepts any state other than Starting and Authorising, so the exact state is
        // checked here.
        EXPECT_EQ(world.Login()->State(), LoginScreenState::Idle) << base;
        EXPECT_EQ(world.Login()->ActivePanel(), 0) << base;
    }
}

// A screen whose scene cannot be loaded fades back in, and the screen goes on working.
TEST(AccountScreen, AFailedSceneLoadClearsTheFade) {
    AccountWorld world("http://127.0.0.1:1/", "key");  // the test build has no "ClanMenu"
    world.OpenLogin();
    ASSERT_TRUE(world.WaitIdle());
    kx_LoginPro* login = world.Login();
    login->LoadClanMenu();
    // 64 frames of 1/64 s make one second of game time, enough for the fade out, the failed load
    // and the fade back in.
    world.StepFrames(64);
    EXPECT_EQ(world.World().ActiveSceneName(), "Login");
    EXPECT_EQ(login->FadeValue(), 0);
    EXPECT_TRUE(world.World().CaptureLog().Contains(core::LogLevel::Error, "ClanMenu"));
    // AccountWorld names "MainMenu" as the level to load after sign-in and registers it as an
    // empty scene, so this second load can succeed. It shows that the failed one left nothing
    // blocked.
    login->Continue();
    EXPECT_TRUE(world.StepUntil([&] { return world.World().ActiveSceneName() == "MainMenu"; }, 200));
}

// A button whose action finds nothing to act on says so.
TEST(AccountScreen, AButtonWithoutItsTargetLogsAnError) {
    // A bare world without the sign-in scene, so none of the components the buttons look for
    // exists. The scope makes it the current world while the test runs.
    eng::World world({.name = "buttons", .echoToConsole = false});
    eng::WorldScope scope(world);
    auto& log = world.CaptureLog();
    const std::pair<const char*, const char*> cases[] = {
        {"SignIn", "kx_SignIn"},
        {"SendResetEmail", "kx_ResetPassword"},
        {"ChangePassword", "kx_ChangePassword"},
        {"ChangePanel", "kx_LoginPro"},
    };
    for (auto [action, target] : cases) {
        eng::GameObject& object = world.CreateGameObject(std::string("Button ") + action);
        object.SetActive(false);  // the action is set before the button wakes, as content does it
        auto& button = object.AddComponent<kx_AccountButton>();
        button.Action = action;
        object.SetActive(true);
        button.Run();
        // For the first row the line reads: Button 'Button SignIn': the action 'SignIn' finds no
        // kx_SignIn in the scene. It names the object, the action and the missing component, so a
        // wrongly built scene can be traced from the log.
        EXPECT_TRUE(log.Contains(core::LogLevel::Error, std::string("Button 'Button ") + action +
                                                            "': the action '" + action + "' finds no " +
                                                            target + " in the scene"))
            << action;
    }
    // One error for each row, so no button reports twice and nothing else in this world logged an
    // error.
    EXPECT_EQ(log.Count(core::LogLevel::Error), std::size(cases));
}

// An earlier version kept the password in the plain settings; it moves to the credential store once.
TEST(AccountScreen, LegacyPlainPasswordMigratesToTheCredentialStore) {
    AccountWorld world("http://127.0.0.1:1/", "key");
    eng::Settings& settings = eng::Settings::Of(world.World());
    settings.SetString(kx_SignIn::REMEMBER_KEY, "mira");
    settings.SetString(kx_SignIn::REMEMBER_Pass, "hunter22");
    // Saving before the scene opens puts the old password on disk. The later look into
    // settings.json therefore shows that the file was rewritten too, and not only the values in
    // memory.
    settings.Save();
    world.OpenLogin();
    kx_SignIn* form = world.World().FindObjectOfType<kx_SignIn>(true);
    ASSERT_NE(form, nullptr);
    // No frame is stepped after OpenLogin, so the move must be complete by the time the scene has
    // loaded.
    EXPECT_EQ(form->RememberedName(), "mira");
    EXPECT_TRUE(form->HasRememberedPassword());
    EXPECT_FALSE(settings.HasKey(kx_SignIn::REMEMBER_Pass));
    EXPECT_EQ(ReadAll(world.Root() / "data" / "settings.json").find("hunter22"), std::string::npos);
    EXPECT_NE(ReadAll(world.Root() / "data" / "credentials.json").find("hunter22"), std::string::npos);
}

TEST(AccountScreen, BanListKeepsEntryLinesAndSkipsTheMarker) {
    // Three entries remain of the six lines: the "result" marker and the empty line are dropped.
    // "solo" has a single field and still counts, with its other fields left empty.
    const auto list = kx_BanSystem::ParseBanList("result\n\nbob|cheat|1.2.3.4|mod\nsolo\nx|y|z|w|extra\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].User, "bob");
    EXPECT_EQ(list[0].IP, "1.2.3.4");
    EXPECT_EQ(list[0].BannedBy, "mod");
    EXPECT_EQ(list[1].User, "solo");
    EXPECT_TRUE(list[1].Reason.empty());
    // The fields are user, reason, address and banning moderator in that order, so "w" is the last
    // one used and "extra" is ignored.
    EXPECT_EQ(list[2].BannedBy, "w");
}

TEST(AccountScreen, IpBanWithTwoEntriesShowsTheLaterReason) {
    AccountWorld world("http://127.0.0.1:1/", "key");
    world.OpenLogin();
    ASSERT_TRUE(world.WaitIdle());
    // Set after WaitIdle, so the start-up sequence is over and cannot replace it. It must be in
    // place before CheckBan, which compares it with the entries.
    world.Login()->currentIP = "5.6.7.8";
    kx_BanSystem* ban = world.Ban();
    // The first and third entries share the screen's address. The message names "second" and "z",
    // so the later match wins over the earlier one.
    ban->BanList = {
        {"a", "first", "5.6.7.8", "x"}, {"b", "other", "9.9.9.9", "y"}, {"c", "second", "5.6.7.8", "z"}};
    ban->CheckBan();
    EXPECT_EQ(ban->BannedMessage(), "You has been permanently <b>banned</b> from the game due second by z.");
    EXPECT_FALSE(world.Login()->GuestAllowed());
    // The account check goes by name alone: "b" is banned although its entry holds another
    // address, 9.9.9.9.
    EXPECT_TRUE(ban->CheckBanAccount("b"));
    EXPECT_FALSE(ban->CheckBanAccount("B"));  // exact, case-sensitive
}

TEST(AccountScreen, ErrorRepliesMapToTheirMessagesAndPanels) {
    AccountWorld world("http://127.0.0.1:1/", "key");
    world.OpenLogin();
    ASSERT_TRUE(world.WaitIdle());
    kx_LoginPro* login = world.Login();
    // The spaces around "2" are ignored and the known code gives its own message. "10" is a number
    // without a message, and "oops" is no number at all; both are shown back to the player in
    // different wordings.
    const std::pair<const char*, const char*> cases[] = {
        {" 2 ", "Password is incorrect!"},
        {"10", "Error code not define: 10"},
        {"oops", "Unknown error: oops"},
    };
    for (auto [reply, shown] : cases) {
        login->ErrorType(reply, false);
        EXPECT_EQ(login->LogTextValue(), shown);
    }
    // Code 7 stands for an account that is not active yet, and it also switches the screen to
    // panel 2. The panel is read after two frames, not straight after the call.
    login->ErrorType("7", false);
    world.StepFrames(2);
    EXPECT_EQ(login->ActivePanel(), 2);
}

TEST(AccountScreen, RegistrationChecksStopAtTheFirstFailure) {
    // AccountWorld writes this field as false and appends the extra text after it, so the asset
    // holds the key twice. The test relies on the later value being the one that counts; with
    // false, the two email rows below would be accepted.
    AccountWorld world("http://127.0.0.1:1/", "key", {.settings = R"("RequiredEmailVerification": true)"});
    world.OpenLogin();
    kx_SignUp form;
    struct Case {
        const char *login, *nick, *email, *pass, *repeat, *message;
    };
    // Each failing row spoils one rule of an otherwise valid form. "four" has 4 characters where 5
    // are needed, "us" has 2 where 3 are needed, and "MyBadWordNick" contains the filter word
    // "badword" from AccountWorld's settings with the case ignored.
    const Case cases[] = {
        {"", "nick", "a@b.co", "secret", "secret", "Login name is empty"},
        {"user", "", "a@b.co", "secret", "secret", "Nick name is empty"},
        {"user", "nick", "", "secret", "secret", "Email is empty"},
        {"user", "nick", "not-mail", "secret", "secret", "The given email is not a email format."},
        {"user", "nick", "a@b.co", "four", "four", "your password must be at least <b>5</b> characters"},
        {"user", "nick", "a@b.co", "secret", "secreT", "Passwords doesn't match."},
        {"us", "nick", "a@b.co", "secret", "secret",
         "Login name need have at least 3 or more characters length."},
        {"us-er", "nick", "a@b.co", "secret", "secret", "Login Name contain not allowed characters."},
        {"user", "ni.ck", "a@b.co", "secret", "secret", "Nick Name contain not allowed characters."},
        {"user", "MyBadWordNick", "a@b.co", "secret", "secret",
         "Your nick name is or contain an word that is not allowed."},
        {"user", "user", "a@b.co", "secret", "secret", "Nick name can't be same as Login Name."},
        // The minimum counts characters: three letters in six bytes are too short, five are enough.
        {"user", "nick", "a@b.co", "\u00f1\u00e9\u00fc", "\u00f1\u00e9\u00fc",
         "your password must be at least <b>5</b> characters"},
        {"user", "nick", "a@b.co", "\u00f1\u00e9\u00fc\u00f6\u00e4", "\u00f1\u00e9\u00fc\u00f6\u00e4", ""},
        {"user", "User", "a@b.co", "fiveC", "fiveC", ""},       // case differs; exactly the minimum
        {"user", "my_nick", "a@b.co", "secret", "secret", ""},  // nicks may hold an underscore
    };
    // An empty message means that the form is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(form.Validate(c.login, c.nick, c.email, c.pass, c.repeat), c.message)
            << c.login << "/" << c.nick;
}

TEST(AccountScreen, WithoutEmailVerificationAnyEmailIsAccepted) {
    AccountWorld world("http://127.0.0.1:1/", "key");  // verification off
    world.OpenLogin();
    kx_SignUp form;
    // The same empty and malformed emails are refused in the test above, so the setting alone
    // makes the difference.
    EXPECT_EQ(form.Validate("user", "nick", "", "secret", "secret"), "");
    EXPECT_EQ(form.Validate("user", "nick", "garbage", "secret", "secret"), "");
}

TEST(AccountScreen, LoginNameInputKeepsLettersDigitsAndSpaces) {
    EXPECT_EQ(kx_SignUp::CleanLoginName("Ab 12"), "Ab 12");
    // CleanLoginName removes characters instead of refusing the name. The underscore, the hyphen
    // and both bytes of the accented letter go, which leaves "abc"; no half of a multi-byte
    // character may stay behind.
    EXPECT_EQ(kx_SignUp::CleanLoginName("a_b-c\xC3\xA9"), "abc");
    EXPECT_TRUE(kx_SignUp::IsValidName("name\n"));  // "$" also matches before a final line feed
    // With two line feeds the "$" can match only before the last one, so the first would have to
    // be an allowed character, and it is not.
    EXPECT_FALSE(kx_SignUp::IsValidName("name\n\n"));
}

TEST(AccountScreen, PasswordChangeChecksIgnoreTheMinimumLength) {
    // Empty fields are reported before any comparison: in the third row "new" and "" differ as
    // well, yet the message is about the empty confirmation. The last row passes with 2
    // characters, where registration asks for at least 5.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"", "new", "new", "Password is empty"},
        {"cur", "", "new", "New Password is empty"},
        {"cur", "new", "", "Confirm password is empty"},
        {"cur", "new", "neW", "New Passwords do not match."},
        {"cur", "cur", "cur", "New password can't be the same as the current."},
        {"cur", "ab", "ab", ""},
    };
    for (auto [current, next, repeat, message] : cases)
        EXPECT_EQ(kx_ChangePassword::Validate(current, next, repeat), message);
}

// The version is compared exactly; a reply without a version leaves manual sign-in only.
TEST(AccountScreen, StartUpReplyDecidesBetweenOutdatedAndPlatformSignIn) {
    struct Case {
        const char* init;
        bool outdated;
        int platformAttempts;
    };
    // Each world runs game version "1.0". A trailing space or letter makes the version differ, so
    // replies are not trimmed before the comparison. The last row has no version part, so the
    // screen is neither outdated nor tries the platform sign-in.
    const Case cases[] = {
        {"10.0.0.7|1.0", false, 1},
        {"10.0.0.7|1.0 ", true, 0},
        {"10.0.0.7|1.0A", true, 0},
        {"10.0.0.7", false, 0},
    };
    for (const Case& c : cases) {
        // Any sign-in that reaches this server is refused with code 2, a wrong password, so the
        // platform attempt cannot leave a signed-in user behind.
        FakeBackend fake("2", c.init);
        AccountWorld world(fake.Url(), "key");
        world.OpenLogin();
        ASSERT_TRUE(world.WaitIdle()) << c.init;
        EXPECT_EQ(world.Login()->IsOutdated(), c.outdated) << c.init;
        // WaitIdle has also waited out the authorising state, so an attempt is already counted
        // here. The expected count drops from 1 to 0 between rows, which needs a count that starts
        // afresh for each world.
        EXPECT_EQ(PlatformSignInService::Current().Authentications(), c.platformAttempts) << c.init;
        EXPECT_EQ(world.Login()->CurrentIp(), "10.0.0.7") << c.init;
    }
}
