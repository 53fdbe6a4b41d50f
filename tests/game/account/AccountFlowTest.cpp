// The sign-in road against the real backend, in-process on a temporary SQLite file.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "game/account/LoginUserInfo.h"
#include "game/account/PlatformSignIn.h"
#include "game/account/kx_BanSystem.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/core/kx_GameData.h"
#include "game/levels/kx_LevelManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/World.h"
#include "platform/http/Form.h"
#include "servers/backend/Backend.h"
#include "servers/backend/Crypto.h"
#include "servers/backend/Server.h"
#include "tests/game/account/AccountWorld.h"
#include "tests/support/BackendFixture.h"

using kxtest::AccountContent;
using kxtest::AccountWorld;

namespace {

// Gives each test its own started backend, with clients that live in the same process and advance
// only when the test steps their frames. The helpers drive the login screen as a player would,
// while Call goes past it straight to the backend. Derived fixtures change the backend through
// Config, which SetUp reads before the start.
class AccountFlow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.Start(Config())) << backend.Error(); }
    // The tests count on these values: the coin sums start from 2000, and the auth key has to
    // equal the one the platform identity test gives its sign-in service.
    virtual backend::Config Config() {
        backend::Config config = backend.DefaultConfig();
        config.initialCoins = 2000;
        config.platformAuthKey = "platform-test-key";
        return config;
    }

    // Returns a client whose login screen has finished its opening requests. The world owns the
    // screen and the database object, so pointers taken from it must not be used after the client
    // is gone.
    std::unique_ptr<AccountWorld> Client(AccountContent content = {}) {
        auto world =
            std::make_unique<AccountWorld>(backend.BaseUrl(), backend.SecretKey(), std::move(content));
        world->OpenLogin();
        EXPECT_TRUE(world->WaitIdle());
        return world;
    }

    // Runs one request of the screen to its end and returns the message line.
    static std::string Await(AccountWorld& world) {
        // One frame runs before the wait, so a request that raises `isRequesting` only once it is
        // stepped is not mistaken for a finished one. The second wait covers requests that start
        // during the 40 frames.
        world.StepFrames(1);
        EXPECT_TRUE(world.StepUntil([&] { return !world.Login()->isRequesting; }));
        world.StepFrames(40);  // panel animations and follow-up requests
        EXPECT_TRUE(world.StepUntil([&] { return !world.Login()->isRequesting; }));
        return world.Login()->LogTextValue();
    }

    // The nickname is always the user name plus "_nick"; later checks such as "alice_nick" and
    // "erin_nick" rest on that.
    static std::string Register(AccountWorld& world, const std::string& user, const std::string& pass,
                                const std::string& email = "") {
        world.Login()->SinUp(user, user + "_nick", pass, email);
        return Await(world);
    }

    static std::string SignIn(AccountWorld& world, const std::string& user, const std::string& pass) {
        world.Login()->Login(user, pass);
        return Await(world);
    }

    // A raw request to the backend with the signed-in user's session, as a screen of a later
    // Part would send it.
    std::string Call(const std::string& script, http::Form form, kx_DataBase* signedIn) {
        // Passing null sends the form without a session. `form` is a copy, so the session fields
        // do not end up in the caller's form, and Handle is called directly, with no HTTP in
        // between.
        if (signedIn) signedIn->AddSession(form);
        backend::ScriptRequest request{script, "POST", form.Encode(), "", "127.0.0.1"};
        return backend.GetServer().GetBackend().Handle(request).body;
    }

    // Counts log lines, not occurrences: a line that holds the text twice adds one.
    static size_t Count(AccountWorld& world, const std::string& text) {
        size_t n = 0;
        for (const auto& line : world.World().CaptureLog().Lines())
            n += line.text.find(text) != std::string::npos;
        return n;
    }

    kxtest::BackendFixture backend;
};

}  // namespace

TEST_F(AccountFlow, RegisteredUserSignsInAndEverySaveReachesTheBackend) {
    {
        auto client = Client();
        EXPECT_EQ(Register(*client, "alice", "secret1"), "Register success!");
        EXPECT_EQ(client->Login()->ActivePanel(), 4);
        EXPECT_EQ(SignIn(*client, "alice", "secret1"), "Sign In success!");
        kx_LoginPro* login = client->Login();
        EXPECT_TRUE(login->isLogin);
        EXPECT_EQ(login->ActivePanel(), 3);
        EXPECT_EQ(login->WelcomeText(), "Welcome <b>alice_nick</b>");
        kx_DataBase* db = client->DataBase();
        ASSERT_TRUE(db && db->isLogged && db->LocalUser);
        EXPECT_TRUE(db->HasSession());
        EXPECT_EQ(db->LocalUser->Coins, 2000);
        EXPECT_EQ(db->LocalUser->IP, login->currentIP);
        // The token is read by letting the database object fill a scratch form. It is needed for
        // the log search at the end of this block.
        http::Form probe;
        db->AddSession(probe);
        ASSERT_NE(probe.Find("session"), nullptr);
        const std::string session = *probe.Find("session");

        // Statistics: added locally, saved as totals, and the level check sees the new score.
        kx_LevelManager::Instance()->LastLevel = 0;
        auto saves = [&] { return Count(*client, "User data save!"); };
        // Both calls change the local record at once: the score goes to 150 + 10 = 160, kills to 4
        // + 1 = 5 and deaths to 2 + 0 = 2. Only the first is sent, so one "User data save!" line
        // is expected until the plain SaveData below sends the totals.
        ASSERT_TRUE(db->SaveData(150, 4, 2));
        ASSERT_TRUE(db->SaveData(10, 1, 0));  // sends nothing while the first is in flight...
        EXPECT_TRUE(client->StepUntil([&] { return !db->IsRunningTask(); }));
        // Further frames after the task has ended, so that a second save sent late would show up
        // in the count.
        client->StepFrames(20);
        EXPECT_EQ(saves(), 1u);
        EXPECT_EQ(db->LocalUser->Score, 160);  // ...but its totals stay and go with the next save
        EXPECT_TRUE(kx_LevelManager::Instance()->isNewLevel());
        db->SaveData();
        EXPECT_TRUE(client->StepUntil([&] { return saves() == 2; }));

        db->RecordTime();
        // 192 stepped frames have to come out as a PlayTime of at least 3.
        client->StepFrames(64 * 3);
        db->StopAndSaveTime();
        EXPECT_TRUE(client->StepUntil([&] { return !db->IsRunningTask(); }));
        EXPECT_GE(db->LocalUser->PlayTime, 3);

        // An unchanged task count is the evidence that a call sent nothing, since a missing log
        // line could also mean a reply that is still on its way.
        const size_t tasks = client->World().Tasks().TaskCount();
        db->SaveNewCoins(0);
        db->SaveNewCoins(-5);
        EXPECT_FALSE(db->SubtractCoins(2000));                  // would leave nothing
        EXPECT_EQ(client->World().Tasks().TaskCount(), tasks);  // none of the three sends anything
        db->SaveNewCoins(500);
        EXPECT_TRUE(client->StepUntil([&] { return db->LocalUser->Coins == 2500; }));
        // The edge of the rule above: 2500 - 2499 leaves one coin and is accepted, while 2000 -
        // 2000 would leave none and is refused.
        EXPECT_TRUE(db->SubtractCoins(2499));
        EXPECT_TRUE(client->StepUntil([&] { return db->LocalUser->Coins == 1; }));
        // Neither the password nor the session token ever reaches a log line.
        for (const auto& line : client->World().CaptureLog().Lines()) {
            EXPECT_EQ(line.text.find("secret1"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find(session), std::string::npos) << line.text;
        }
    }
    // A second client signs the same account in and sees what was stored.
    auto again = Client();
    // The first client was destroyed with its block, so the numbers below can come only from the
    // backend. They are the totals of the two SaveData calls, and the one coin left.
    EXPECT_EQ(SignIn(*again, "alice", "secret1"), "Sign In success!");
    const LoginUserInfo& user = *again->DataBase()->LocalUser;
    EXPECT_EQ(user.Score, 160);
    EXPECT_EQ(user.Kills, 5);
    EXPECT_EQ(user.Deaths, 2);
    EXPECT_EQ(user.Coins, 1);
    EXPECT_GE(user.PlayTime, 3);
}

// Replies that arrive after another user signed in on the device change neither user's record.
TEST_F(AccountFlow, LateRepliesStayWithTheUserWhoStartedThem) {
    auto client = Client();
    ASSERT_EQ(Register(*client, "kate", "secret1"), "Register success!");
    ASSERT_EQ(SignIn(*client, "kate", "secret1"), "Sign In success!");
    kx_DataBase* db = client->DataBase();
    // Holding the shared pointer keeps kate's record alive after OnLogin has put another user in
    // its place, so both records can be examined.
    const std::shared_ptr<LoginUserInfo> kate = db->LocalUser;
    db->RecordTime();
    client->StepFrames(64 * 2);
    // Three requests are started here without a frame in between: coins, match data and play time.
    // Stepping the client at this point could let a reply in before the switch and spoil the case.
    db->SaveNewCoins(500);
    ASSERT_TRUE(db->SaveData(40, 2, 1));
    db->StopAndSaveTime();
    // Another user signs in before any reply is back.
    auto liam = std::make_shared<LoginUserInfo>();
    liam->LoginName = "liam";
    liam->Coins = 7;
    // OnLogin is called directly, without a request to the backend, so the switch is complete
    // before the next frame.
    db->OnLogin(liam);
    const std::string dropped = "A reply for kate came after another sign-in and is dropped";
    // One dropped reply for each of the three requests. The 20 frames and the second count show
    // that no fourth one follows.
    EXPECT_TRUE(client->StepUntil([&] { return Count(*client, dropped) == 3; }));
    client->StepFrames(20);
    EXPECT_EQ(Count(*client, dropped), 3u);
    EXPECT_EQ(liam->Coins, 7);
    EXPECT_EQ(liam->Score, 0);
    EXPECT_EQ(liam->PlayTime, 0);
    // The score is not checked here: SaveData adds it to the local record before any reply,
    // whereas coins and play time wait for one.
    EXPECT_EQ(kate->Coins, 2000);  // not confirmed to anyone on this device
    EXPECT_EQ(kate->PlayTime, 0);
    EXPECT_FALSE(client->World().CaptureLog().Contains("Player coins store successfully!"));
}

TEST_F(AccountFlow, ErrorRepliesShowTheirMessages) {
    auto client = Client();
    ASSERT_EQ(Register(*client, "bob", "secret1"), "Register success!");
    // The same screen goes on after each refusal, so these lines also show that an error does not
    // block the next request.
    EXPECT_EQ(Register(*client, "bob", "secret1"), "User with this name already exist");
    EXPECT_EQ(SignIn(*client, "bob", "wrongpass"), "Password is incorrect!");
    EXPECT_EQ(SignIn(*client, "nobody", "whatever"), "User with this name not exist");
    EXPECT_FALSE(client->Login()->isLogin);
    EXPECT_FALSE(client->DataBase()->isLogged);
}

TEST_F(AccountFlow, GuestPlayOpensWithAnEmptyBanListAndLoadsTheNextScene) {
    auto client = Client();
    kx_LoginPro* login = client->Login();
    EXPECT_TRUE(login->GuestAllowed());
    login->PlayAsGuest();
    // The scene name is awaited instead of the login screen's message, because guest play leaves
    // that screen. The second argument gives this wait its own limit.
    EXPECT_TRUE(client->StepUntil([&] { return client->World().ActiveSceneName() == "MainMenu"; }, 200));
    kx_DataBase* db = client->DataBase();
    ASSERT_NE(db, nullptr);  // survives the scene change
    EXPECT_TRUE(db->isGuest);
    // A guest's match sends nothing.
    const size_t tasks = client->World().Tasks().TaskCount();
    // The calls return false or do nothing for a guest. Comparing the task count afterwards covers
    // them all at once, including the ones without a return value.
    EXPECT_FALSE(db->SaveData(100, 1, 1));
    EXPECT_FALSE(db->SubtractCoins(1));
    db->SaveNewCoins(50);
    db->SetClanScore(10);
    db->RecordTime();
    db->StopAndSaveTime();
    EXPECT_EQ(client->World().Tasks().TaskCount(), tasks);
    EXPECT_FALSE(db->IsRunningTask());
}

TEST_F(AccountFlow, OutdatedClientShowsTheOutdatedPanelAndStops) {
    // The log line checked below names both versions, the client's 0.9 first and then 1.0.
    auto client = Client({.gameVersion = "0.9"});
    kx_LoginPro* login = client->Login();
    EXPECT_TRUE(login->IsOutdated());
    EXPECT_TRUE(login->OutdatedUI->activeSelf());
    EXPECT_TRUE(client->World().CaptureLog().Contains("Outdated version: 0.9 - 1.0"));
    // No platform authentication was even tried, which shows that the sign-in road ended at the
    // version check.
    EXPECT_EQ(PlatformSignInService::Current().Authentications(), 0);
}

TEST_F(AccountFlow, PasswordChangeNeedsTheCurrentPasswordAndTakesEffect) {
    auto client = Client();
    ASSERT_EQ(Register(*client, "carol", "first11"), "Register success!");
    // This refusal is read without Await: nobody is signed in, so the message is there as soon as
    // the call returns.
    client->Login()->ChangePassword("first11", "second2");
    EXPECT_EQ(client->Login()->LogTextValue(), "Need login to request a password change.");
    ASSERT_EQ(SignIn(*client, "carol", "first11"), "Sign In success!");
    client->Login()->ChangePassword("nottheone", "second2");
    EXPECT_EQ(Await(*client), "Password is incorrect!");
    client->Login()->ChangePassword("first11", "second2");
    EXPECT_EQ(Await(*client), "your password has been changed successfully.");
    EXPECT_EQ(client->Login()->ActivePanel(), 3);
    // The cached credential has to follow the change; with the old one kept, whatever uses it
    // later would carry a password the backend now refuses.
    EXPECT_EQ(client->DataBase()->CacheAccessToken, "second2");
    // The old client goes first, so the new one has no screen or cached password in common with it
    // and the answers depend on what the backend stored.
    client.reset();
    auto again = Client();
    EXPECT_EQ(SignIn(*again, "carol", "first11"), "Password is incorrect!");
    EXPECT_EQ(SignIn(*again, "carol", "second2"), "Sign In success!");
}

// The server makes and mails the key; the client's own "key" proves nothing, and a second e-mail
// request replaces the first key.
TEST_F(AccountFlow, PasswordResetTakesTheMailedKeyOnly) {
    auto client = Client({.settings = R"("RequiredEmailVerification": true)"});
    ASSERT_EQ(Register(*client, "dave", "oldpass1", "dave@example.org"), "Register success!");
    kx_LoginPro* login = client->Login();
    // The user exists but the address is not the registered one. The reply does not say which of
    // the two was wrong.
    login->RequestNewPassword("dave", "other@example.org");
    EXPECT_EQ(Await(*client), "User or email is not found, or they are not of the same account.");

    login->RequestNewPassword("dave", "dave@example.org");
    EXPECT_EQ(Await(*client), "An email with your reset key has ben send to your email-address");
    EXPECT_EQ(login->ActivePanel(), 7);
    const auto firstKeys = kxtest::ResetKeys(backend.OutboxDir());
    ASSERT_EQ(firstKeys.size(), 1u);
    const std::string firstKey = *firstKeys.begin();
    EXPECT_NE(firstKey, login->GetKey());  // the client's key is not the mailed one

    // The client's own key is tried while a mailed key is valid, so the refusal is about the key
    // and not about a missing request.
    login->ResetPassword("dave", "newpass1", login->GetKey());
    EXPECT_EQ(Await(*client), "Wrong Reset Key.");

    login->RequestNewPassword("dave", "dave@example.org");
    Await(*client);
    // The outbox still holds the first mail. Taking the first key out must leave exactly one,
    // which also proves that the second request made a different key.
    auto keys = kxtest::ResetKeys(backend.OutboxDir());
    keys.erase(firstKey);
    ASSERT_EQ(keys.size(), 1u);
    // The replaced key is tried before the new one is used. After a successful reset, a refusal
    // could just as well mean that the request was already spent.
    login->ResetPassword("dave", "newpass1", firstKey);
    EXPECT_EQ(Await(*client), "Wrong Reset Key.");
    login->ResetPassword("dave", "newpass1", *keys.begin());
    EXPECT_EQ(Await(*client), "your password has been reset successfully,you can sign in now.");
    EXPECT_EQ(login->ActivePanel(), 0);
    EXPECT_EQ(SignIn(*client, "dave", "newpass1"), "Sign In success!");
}

TEST_F(AccountFlow, BannedAccountAndAddressAreStoppedAtTheGate) {
    {
        auto client = Client();
        ASSERT_EQ(Register(*client, "erin", "secret1"), "Register success!");
        ASSERT_EQ(SignIn(*client, "erin", "secret1"), "Sign In success!");
        // The ban is made by the signed-in client itself, and the block then ends; the client
        // below has to learn of it from the backend.
        client->DataBase()->BanLocalUser("cheating");
        // The line may already be in the log when the call returns. StepUntil runs only if it is
        // not.
        EXPECT_TRUE(client->World().CaptureLog().Contains("Banned") ||
                    client->StepUntil([&] { return client->World().CaptureLog().Contains("Banned"); }));
    }
    auto client = Client();
    kx_LoginPro* login = client->Login();
    kx_BanSystem* ban = client->Ban();
    // ASSERT, because the later checks make sense only with this single entry loaded. It came with
    // the opening of the login screen, before anyone signed in.
    ASSERT_EQ(ban->BanList.size(), 1u);
    // Our address is the banned entry's: the ban shows at once and guest play stays closed.
    EXPECT_FALSE(login->GuestAllowed());
    EXPECT_TRUE(ban->BannedUI->activeSelf());
    EXPECT_EQ(ban->BannedMessage(),
              "You has been permanently <b>banned</b> from the game due cheating by erin_nick.");

    // SignIn cannot be used here: Await waits for `isRequesting` to fall, and a banned screen
    // keeps it set, as checked below.
    login->Login("erin", "secret1");
    client->StepUntil([&] { return login->State() == LoginScreenState::Banned; });
    EXPECT_EQ(login->State(), LoginScreenState::Banned);
    EXPECT_TRUE(login->isRequesting);
    EXPECT_FALSE(login->isLogin);
    // A second attempt must not move the screen out of Banned, even after ten more frames.
    login->Login("erin", "secret1");  // the screen accepts nothing more
    client->StepFrames(10);
    EXPECT_EQ(login->State(), LoginScreenState::Banned);
}

TEST_F(AccountFlow, PeriodicBanCheckSendsABannedPlayerBackToTheSignInScene) {
    // The settings are raw JSON members. They turn on the periodic check and let a successful
    // sign-in load the next scene by itself.
    auto client = Client({.settings = R"("CheckBanEach": 1, "AutomaticallyLoadScene": true)"});
    ASSERT_EQ(Register(*client, "frank", "secret1"), "Register success!");
    // Login is called directly because Await reads the login screen's message afterwards, while
    // this sign-in leaves the screen. The scene name is the sign of success instead.
    client->Login()->Login("frank", "secret1");
    ASSERT_TRUE(client->StepUntil([&] { return client->World().ActiveSceneName() == "MainMenu"; }));
    kx_DataBase* db = client->DataBase();
    ASSERT_TRUE(db && db->isLogged);
    // Time for the check to run with no ban in place. Without it, a client that returned to the
    // sign-in scene for any other reason could pass the test.
    client->StepFrames(64 * 2);
    EXPECT_EQ(client->World().ActiveSceneName(), "MainMenu");  // checks so far found nothing

    // The account bans itself through a raw request; the next periodic check sees it.
    http::Form form;
    form.Add("name", "frank")
        .Add("reason", "test")
        .Add("myIP", "127.0.0.1")
        .Add("mBy", "Admin")
        .Add("type", 1)
        .Add("hash", kx_DataBaseUtils::RequestHash({"frank"}, backend.SecretKey()));
    // ASSERT on the reply: if the ban was not stored, waiting for the scene change would say
    // nothing about the periodic check.
    ASSERT_NE(Call("kx_Ban", form, db).find("success"), std::string::npos);
    EXPECT_TRUE(client->StepUntil([&] { return client->World().ActiveSceneName() == "Login"; }, 64 * 5));
    EXPECT_TRUE(client->World().CaptureLog().Contains("You're banned"));
}

TEST_F(AccountFlow, ClanMemberSignsInWithTheClanNameAndReportsClanScore) {
    {
        auto client = Client();
        ASSERT_EQ(Register(*client, "gina", "secret1"), "Register success!");
        ASSERT_EQ(SignIn(*client, "gina", "secret1"), "Sign In success!");
        kx_DataBase* db = client->DataBase();
        const size_t tasks = client->World().Tasks().TaskCount();
        // Counterpart of the call with 75 further down: the same method sends its request once the
        // user has a clan.
        db->SetClanScore(50);  // no clan yet: nothing is sent
        EXPECT_EQ(client->World().Tasks().TaskCount(), tasks);
        // This request creates the clan "Wolves" with gina as its leader. It bypasses the client's
        // own code, so the test signs in anew below to load the clan into the local user.
        http::Form form;
        form.Add("type", 3)
            .Add("hash", db->GetUserToken())
            .Add("clanID", "Wolves")
            .Add("desc", "pack")
            .Add("userID", db->LocalUser->ID)
            .Add("settings", "1,1,");
        ASSERT_NE(Call("kx_Clan", form, db).find("done"), std::string::npos);
    }
    auto client = Client();
    ASSERT_EQ(SignIn(*client, "gina", "secret1"), "Sign In success!");
    kx_DataBase* db = client->DataBase();
    ASSERT_TRUE(db->LocalUser->Clan->haveClan());
    EXPECT_EQ(db->LocalUser->Clan->Name, "Wolves");
    ASSERT_EQ(db->LocalUser->Clan->Members.size(), 1u);
    EXPECT_EQ(db->LocalUser->Clan->Members[0].Role, ClanMemberRole::Leader);
    // The prefix begins with a space and puts the clan name in brackets.
    EXPECT_EQ(kx_GameData::Instance()->RolePrefix(), " [Wolves]");
    db->SetClanScore(75);
    EXPECT_TRUE(
        client->StepUntil([&] { return client->World().CaptureLog().Contains("Clan Score update"); }));

    // Another member of another clan signs in on the same device: the cached tag is not theirs.
    ASSERT_EQ(Register(*client, "hank", "secret1"), "Register success!");
    // hank has no clan yet. This sign-in supplies the session, user token and ID that the clan
    // request below needs, and the sign-in after that request brings the new clan to the client.
    ASSERT_EQ(SignIn(*client, "hank", "secret1"), "Sign In success!");
    http::Form form;
    form.Add("type", 3)
        .Add("hash", db->GetUserToken())
        .Add("clanID", "Bears")
        .Add("desc", "den")
        .Add("userID", db->LocalUser->ID)
        .Add("settings", "1,1,");
    ASSERT_NE(Call("kx_Clan", form, db).find("done"), std::string::npos);
    ASSERT_EQ(SignIn(*client, "hank", "secret1"), "Sign In success!");
    // Three sign-ins have gone through this one client since it started. The prefix has to be that
    // of the latest user, not the " [Wolves]" cached for gina.
    EXPECT_EQ(kx_GameData::Instance()->RolePrefix(), " [Bears]");
}

// The platform identity registers itself on its first sign-in and signs in with its code after;
// the password derived from its id and name is no proof on its own.
TEST_F(AccountFlow, PlatformIdentityRegistersOnceAndSignsInWithItsCode) {
    // Run 0 finds no account and registers the identity; run 1 meets the stored one. Each run
    // builds its own world, so what links them is the backend.
    for (int run = 0; run < 2; ++run) {
        // A platform code signs in once, and the platform's codes change by the second: the
        // second run waits for a fresh one.
        for (const std::time_t last = std::time(nullptr); run == 1 && std::time(nullptr) == last;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto world = std::make_unique<AccountWorld>(backend.BaseUrl(), backend.SecretKey());
        // Configure has to come after the world is built and before OpenLogin, because opening the
        // screen starts the platform sign-in. That is why the Client helper, which opens it at
        // once, is not used here.
        PlatformSignInService::Current().Configure(
            {.player = {"g1234567", "Hana", "hana@example.org"}, .authKey = "platform-test-key"});
        world->OpenLogin();
        ASSERT_TRUE(world->StepUntil([&] { return world->Login() && world->Login()->isLogin; })) << run;
        EXPECT_EQ(world->DataBase()->LocalUser->LoginName, "g1234567");
        EXPECT_EQ(world->DataBase()->LocalUser->NickName, "Hana");
        EXPECT_TRUE(world->WaitIdle());
        if (run == 1) {
            EXPECT_EQ(world->Login()->LogTextValue(), "Sign In success!");
            // "g1234567Hana" is the id followed by the name, which anyone who knows both could put
            // together. The sign-in by code just above worked, so the account exists and the
            // refusal is about the password.
            EXPECT_EQ(SignIn(*world, "g1234567", "g1234567Hana"), "Password is incorrect!");
        }
    }
}

TEST_F(AccountFlow, FailedPlatformAuthorisationLeavesManualSignIn) {
    // Built by hand for the same reason as above: `succeed = false` must be set before the login
    // screen opens.
    auto world = std::make_unique<AccountWorld>(backend.BaseUrl(), backend.SecretKey());
    PlatformSignInService::Current().Configure({.player = {"g1", "Ivy", ""}, .succeed = false});
    world->OpenLogin();
    ASSERT_TRUE(world->WaitIdle());
    EXPECT_EQ(world->Login()->LogTextValue(), "Google Failed to Authorize your login");
    // The failed authorisation must leave the screen usable, so a full registration and sign-in
    // follow on the same client.
    EXPECT_EQ(Register(*world, "ivan", "secret1"), "Register success!");
    EXPECT_EQ(SignIn(*world, "ivan", "secret1"), "Sign In success!");
}

namespace {

// Takes the base configuration and adds e-mail verification; coins and auth key stay as in
// AccountFlow.
class VerifiedAccountFlow : public AccountFlow {
protected:
    backend::Config Config() override {
        backend::Config config = AccountFlow::Config();
        config.emailVerification = true;
        return config;
    }
};

}  // namespace

TEST_F(VerifiedAccountFlow, UnverifiedAccountIsSentToTheNotActivePanel) {
    // Verification is set on both sides: this setting is the client's, the fixture's flag is the
    // backend's.
    auto client = Client({.settings = R"("RequiredEmailVerification": true)"});
    EXPECT_EQ(Register(*client, "jack", "secret1", "jack@example.org"), "Register success!");
    // Registration has to have sent a mail to this address. The test leaves it unanswered, which
    // is what keeps the account inactive at the sign-in.
    EXPECT_NE(kxtest::ReadOutbox(backend.OutboxDir()).find("jack@example.org"), std::string::npos);
    EXPECT_EQ(SignIn(*client, "jack", "secret1"),
              "Your account is not active yet, verify your email to active.");
    EXPECT_EQ(client->Login()->ActivePanel(), 2);
    EXPECT_FALSE(client->Login()->isLogin);
}

namespace {

// Staff are configured by login name, so an account registered as "boss" is an administrator
// without any further step.
class StaffAccountFlow : public AccountFlow {
protected:
    backend::Config Config() override {
        backend::Config config = AccountFlow::Config();
        config.staff["boss"] = backend::StaffRole::Admin;
        return config;
    }
};

}  // namespace

TEST_F(StaffAccountFlow, StaffSeeTheAdministrationButtonAndJoinTheStaffList) {
    auto client = Client();
    ASSERT_EQ(Register(*client, "boss", "secret1"), "Register success!");
    ASSERT_EQ(Register(*client, "worker", "secret1"), "Register success!");
    ASSERT_EQ(SignIn(*client, "worker", "secret1"), "Sign In success!");
    EXPECT_FALSE(client->Login()->AdminPanelButon->activeSelf());
    // An ordinary account must leave the list empty; otherwise the size of 1 expected after boss
    // signs in would prove nothing.
    EXPECT_TRUE(kx_GameData::Instance()->GameTeam.empty());

    ASSERT_EQ(SignIn(*client, "boss", "secret1"), "Sign In success!");
    EXPECT_TRUE(client->Login()->AdminPanelButon->activeSelf());
    // A reference to the live list, not a copy. Its size is checked first because `team[0]` on an
    // empty list would be undefined.
    const auto& team = kx_GameData::Instance()->GameTeam;
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0].UserName, "boss_nick");
    EXPECT_EQ(team[0].m_Role, Role::Admin);
    EXPECT_EQ(team[0].m_Color, core::Color(1, 0, 0, 1));
    ASSERT_TRUE(kx_GameData::Instance()->CurrentTeamUser.has_value());
    // Signing in again adds no second entry.
    ASSERT_EQ(SignIn(*client, "boss", "secret1"), "Sign In success!");
    EXPECT_EQ(kx_GameData::Instance()->GameTeam.size(), 1u);
}

// Our platform layer and the backend compute the same code; a code for another player, or an
// expired one, is refused.
TEST(PlatformSignIn, CodesAreTheOnesTheBackendVerifies) {
    // A fixed time instead of the clock makes the codes and their expiry the same in every run.
    const int64_t now = 1'900'000'000;
    const std::string code = PlatformSignInService::MakeAuthCode("k3y", "g42", now + 60);
    EXPECT_EQ(code, backend::IssuePlatformAuthCode("k3y", "g42", now + 60));
    EXPECT_TRUE(backend::VerifyPlatformAuthCode("k3y", "g42", code, now, 600));
    // From here on each line changes one input of the accepted call: the player, the time, then
    // the key. The code expires at now + 60, so now + 61 is one second too late.
    EXPECT_FALSE(backend::VerifyPlatformAuthCode("k3y", "g43", code, now, 600));
    EXPECT_FALSE(backend::VerifyPlatformAuthCode("k3y", "g42", code, now + 61, 600));
    EXPECT_FALSE(backend::VerifyPlatformAuthCode("other", "g42", code, now, 600));
}

TEST(PlatformSignIn, IssuesACodeOnlyToAnAuthenticatedPlayerThatAskedForOne) {
    eng::World world({.name = "platform", .echoToConsole = false});
    // PlatformSignInService::Current() is looked up inside this scope, so the scope comes first
    // and has to outlast `service`.
    eng::WorldScope scope(world);
    PlatformSignInService& service = PlatformSignInService::Current();
    service.Configure({.player = {"g1", "Kim", "kim@example.org"}, .authKey = "k"});
    // Starts as true on purpose: the false expected below can come only from the callback, so it
    // also proves that the callback ran.
    bool result = true;
    service.Authenticate([&](bool ok) { result = ok; });
    // The answer is delivered by stepping the world, not inside Authenticate, so one frame has to
    // pass before the result is read.
    world.Step(1.0 / 60);
    EXPECT_FALSE(result);  // not activated yet
    service.Activate({.scope = "profile", .requestEmail = true, .requestServerAuthCode = false});
    service.Authenticate([&](bool ok) { result = ok; });
    world.Step(1.0 / 60);
    EXPECT_TRUE(result);
    EXPECT_TRUE(service.GetServerAuthCode().empty());  // no code was asked for
    // Asking for a code after the player is already authenticated is enough; no second
    // Authenticate is needed before one is available.
    service.Activate({.scope = "profile", .requestEmail = true, .requestServerAuthCode = true});
    EXPECT_FALSE(service.GetServerAuthCode().empty());
    // Signing out takes the code away again, so it cannot be picked up for a player who has left.
    service.SignOut();
    EXPECT_TRUE(service.GetServerAuthCode().empty());
}
