// The shipped "Login" scene and account assets, played by the autopilot against the in-process
// backend: the first run registers through the form, a later run signs in with the remembered
// name, and the guest road opens the lobby.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/kx/GameContent.h"
#include "game/account/AccountComponents.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/autopilot/AccountAutopilot.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/account/kx_SignIn.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/Credentials.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Settings.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"
#include "servers/backend/Config.h"
#include "servers/backend/Server.h"
#include "tests/support/BackendFixture.h"

namespace {

// The app's registry: the road goes on into the lobby scene.
std::shared_ptr<eng::ComponentRegistry> FullRegistry() {
    return kxapp::MakeGameRegistry();
}

class LoginScene : public ::testing::Test {
protected:
    void SetUp() override {
        backend::Config config = fixture.DefaultConfig();
        config.contentDir = KX_SOURCE_DIR "/content";
        ASSERT_TRUE(fixture.Start(config)) << fixture.Error();
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        profile = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
    }

    struct Run {
        bool reachedLobby = false;
        bool registered = false;
        bool guest = false;
        std::string stuck;  // what stopped the autopilot, or its steps when it ran out of time
        LoginUserInfo user;
    };

    // One start of the game on the profile, played by the autopilot until the lobby opens.
    Run Play(bool guest, bool mobile = false) {
        eng::WorldOptions options;
        options.name = "player";
        options.consoleLevel = core::LogLevel::Error;
        options.isMobile = mobile;
        options.contentRoot = KX_SOURCE_DIR "/content";
        options.dataDir = profile;
        options.registry = FullRegistry();
        eng::World world(options);
        eng::WorldScope scope(world);
        world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
        kx_LoginProDataBase::SetDeployment({fixture.BaseUrl(), fixture.SecretKey()});
        AccountAutopilotOptions pilot{"pilot one", "Pilot", "pilot-pass-1", "pilot@example.org", guest};
        auto driver = std::make_unique<AccountAutopilot>(world, pilot);
        AccountAutopilot& autopilot = *driver;
        eng::Input::Of(world).SetDriver(std::move(driver));
        Run run;
        EXPECT_TRUE(world.LoadSceneNow(world.GetSceneSource()->NameOfIndex(0)));
        for (int frame = 0; frame < 6000 && world.ActiveSceneName() != "MainMenu" && !autopilot.Stuck();
             ++frame) {
            world.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        run.reachedLobby = world.ActiveSceneName() == "MainMenu";
        run.registered = autopilot.Registered();
        run.stuck = autopilot.StuckReason();
        if (!run.reachedLobby) {
            for (const auto& step : autopilot.Steps()) run.stuck += "\n" + step;
            if (kx_LoginPro* login = kx_LoginPro::Instance())
                run.stuck += "\npanel " + std::to_string(login->ActivePanel()) + ": " + login->LogTextValue();
        }
        if (kx_DataBase* db = kx_DataBase::Instance()) {
            run.guest = db->isGuest;
            if (db->LocalUser) run.user = *db->LocalUser;
        }
        return run;
    }

    kxtest::BackendFixture fixture;
    std::filesystem::path profile;
};

}  // namespace

TEST_F(LoginScene, FirstRunRegistersThroughTheFormAndTheNextSignsInWithTheRememberedName) {
    const Run first = Play(false);
    ASSERT_TRUE(first.reachedLobby) << first.stuck;
    EXPECT_TRUE(first.registered);
    EXPECT_EQ(first.user.LoginName, "pilot one");
    EXPECT_EQ(first.user.NickName, "Pilot");

    const Run second = Play(false, true);  // a touch device this time
    ASSERT_TRUE(second.reachedLobby) << second.stuck;
    EXPECT_FALSE(second.registered);
    EXPECT_EQ(second.user.LoginName, "pilot one");
    EXPECT_EQ(second.user.Coins, first.user.Coins);
}

TEST_F(LoginScene, GuestRoadOpensTheLobbyWithoutAnAccount) {
    const Run run = Play(true);
    ASSERT_TRUE(run.reachedLobby) << run.stuck;
    EXPECT_TRUE(run.guest);
    EXPECT_TRUE(run.user.LoginName.empty());
}

// With the remember toggle off, signing in forgets both the name and the password.
TEST_F(LoginScene, SignInWithRememberOffClearsBothRememberedValues) {
    eng::WorldOptions options;
    options.consoleLevel = core::LogLevel::Error;
    options.contentRoot = KX_SOURCE_DIR "/content";
    options.dataDir = profile;
    options.registry = FullRegistry();
    eng::World world(options);
    eng::WorldScope scope(world);
    world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
    kx_LoginProDataBase::SetDeployment({fixture.BaseUrl(), fixture.SecretKey()});
    eng::Settings::Of(world).SetString(kx_SignIn::REMEMBER_KEY, "old name");
    eng::CredentialStore::Of(world).SetString("login.remember.password", "old pass");
    ASSERT_TRUE(world.LoadSceneNow("Login"));
    kx_SignIn* form = world.FindObjectOfType<kx_SignIn>(true);
    ASSERT_NE(form, nullptr);
    auto* name = form->UserNameInput->GetComponent<eng::InputField>();
    auto* remember = form->RememberToggle->GetComponent<eng::Toggle>();
    EXPECT_EQ(name->text(), "old name");
    EXPECT_TRUE(remember->isOn());
    remember->SetIsOn(false);
    form->SignIn();
    EXPECT_EQ(eng::Settings::Of(world).GetString(kx_SignIn::REMEMBER_KEY), "");
    EXPECT_EQ(eng::CredentialStore::Of(world).GetString("login.remember.password"), "");
    EXPECT_TRUE(kx_LoginPro::Instance()->isRequesting);
    // A second press while the sign-in runs starts nothing new.
    const size_t before = world.Tasks().TaskCount();
    form->SignIn();
    EXPECT_EQ(world.Tasks().TaskCount(), before);
}
