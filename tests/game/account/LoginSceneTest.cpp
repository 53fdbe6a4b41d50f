// The shipped "Login" scene and account assets, played by the autopilot against the in-process
// backend: the first run registers through the form, a later run signs in with the remembered
// name, and the guest road opens the lobby.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"
#include "servers/backend/Config.h"
#include "servers/backend/Server.h"
#include "tests/game/account/AccountWorld.h"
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
        eng::WorldOptions options = ShippedOptions(mobile);
        options.name = "player";
        eng::World world(options);
        eng::WorldScope scope(world);
        UseShippedContent(world);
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

    // A world on the shipped content and the profile, as the app makes it.
    eng::WorldOptions ShippedOptions(bool mobile = false) const {
        eng::WorldOptions options;
        options.consoleLevel = core::LogLevel::Error;
        options.isMobile = mobile;
        options.contentRoot = KX_SOURCE_DIR "/content";
        options.dataDir = profile;
        options.registry = FullRegistry();
        return options;
    }
    // The shipped scenes, and the test's backend as the deployment.
    void UseShippedContent(eng::World& world) {
        world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
        kx_LoginProDataBase::SetDeployment({fixture.BaseUrl(), fixture.SecretKey()});
    }

    kxtest::BackendFixture fixture;
    std::filesystem::path profile;
};

// The shipped screens worked by hand: typing into their fields and pressing their buttons.
class Screens {
public:
    explicit Screens(eng::World& world) : m_world(world) {}

    eng::GameObject* At(const std::string& path) const {
        const size_t slash = path.find('/');
        eng::GameObject* root = m_world.Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        eng::Transform* found = root->transform().Find(path.substr(slash + 1));
        return found ? &found->gameObject() : nullptr;
    }
    void Type(const std::string& path, const std::string& text) {
        eng::GameObject* field = At(path);
        ASSERT_TRUE(field && field->activeInHierarchy()) << path << " is not on the screen";
        field->GetComponent<eng::InputField>()->SetText(text);
    }
    // A press on a button the user can see; false when it is hidden, disabled or missing.
    bool Press(const std::string& path) {
        eng::GameObject* button = At(path);
        return button && button->activeInHierarchy() && button->GetComponent<eng::Button>()->Click();
    }
    bool StepUntil(const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames && !done(); ++i) {
            m_world.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    // The sign-in screen's message line once its request is answered and its panel settled.
    std::string Message() {
        StepUntil([] { return kx_LoginPro::Instance() && !kx_LoginPro::Instance()->isRequesting; });
        for (int i = 0; i < 40; ++i) m_world.Step(1.0 / 60);
        return kx_LoginPro::Instance() ? kx_LoginPro::Instance()->LogTextValue() : std::string();
    }
    int Panel() const { return kx_LoginPro::Instance() ? kx_LoginPro::Instance()->ActivePanel() : -1; }
    bool InScene(const std::string& scene) {
        return StepUntil([&] { return m_world.ActiveSceneName() == scene; }, 600);
    }

private:
    eng::World& m_world;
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
    eng::World world(ShippedOptions());
    eng::WorldScope scope(world);
    UseShippedContent(world);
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

// Registration, the password reset with the mailed key, sign-in, and the clan and staff screens,
// all through the shipped screens' own fields and buttons.
TEST_F(LoginScene, PasswordResetAndTheScreensBeyondWorkThroughTheirButtons) {
    eng::World world(ShippedOptions());
    eng::WorldScope scope(world);
    UseShippedContent(world);
    ASSERT_TRUE(world.LoadSceneNow("Login"));
    Screens ui(world);
    ASSERT_TRUE(ui.StepUntil([] {
        kx_LoginPro* login = kx_LoginPro::Instance();
        return login && login->State() == LoginScreenState::Idle;
    }));

    ASSERT_TRUE(ui.Press("LoginCanvas/SignInPanel/RegisterButton"));
    ui.StepUntil([&] { return ui.Panel() == 1; });
    ui.Type("LoginCanvas/RegisterPanel/LoginName", "rita");
    ui.Type("LoginCanvas/RegisterPanel/NickName", "Rita");
    ui.Type("LoginCanvas/RegisterPanel/EmailGroup/Email", "rita@example.org");
    ui.Type("LoginCanvas/RegisterPanel/Password", "oldpass1");
    ui.Type("LoginCanvas/RegisterPanel/RePassword", "oldpass1");
    ASSERT_TRUE(ui.Press("LoginCanvas/RegisterPanel/SignUpButton"));
    ASSERT_EQ(ui.Message(), "Register success!");
    ASSERT_TRUE(ui.Press("LoginCanvas/RegisteredPanel/BackButton"));
    ui.StepUntil([&] { return ui.Panel() == 0; });

    // Step 1: the reset key goes to the account's mailbox.
    ASSERT_TRUE(ui.Press("LoginCanvas/SignInPanel/ForgotButton"));
    ASSERT_TRUE(ui.StepUntil([&] { return ui.Panel() == 6; }));
    ui.Type("LoginCanvas/ResetRequestPanel/UserName", "rita");
    ui.Type("LoginCanvas/ResetRequestPanel/Email", "rita@example.org");
    ASSERT_TRUE(ui.Press("LoginCanvas/ResetRequestPanel/SendButton"));
    EXPECT_EQ(ui.Message(), "An email with your reset key has ben send to your email-address");
    ASSERT_TRUE(ui.StepUntil([&] { return ui.Panel() == 7; }));
    const auto keys = kxtest::ResetKeys(fixture.OutboxDir());
    ASSERT_EQ(keys.size(), 1u);

    // Step 2: a wrong key is refused by its reply code, the mailed one sets the new password.
    ui.Type("LoginCanvas/ResetKeyPanel/Key", "ZT-notmine1");
    ui.Type("LoginCanvas/ResetKeyPanel/New", "newpass1");
    ui.Type("LoginCanvas/ResetKeyPanel/Repeat", "newpass1");
    ASSERT_TRUE(ui.Press("LoginCanvas/ResetKeyPanel/ResetButton"));
    EXPECT_EQ(ui.Message(), "Wrong Reset Key.");
    ui.Type("LoginCanvas/ResetKeyPanel/Key", *keys.begin());
    ASSERT_TRUE(ui.Press("LoginCanvas/ResetKeyPanel/ResetButton"));
    EXPECT_EQ(ui.Message(), "your password has been reset successfully,you can sign in now.");
    ASSERT_TRUE(ui.StepUntil([&] { return ui.Panel() == 0; }));

    ui.Type("LoginCanvas/SignInPanel/UserName", "rita");
    ui.Type("LoginCanvas/SignInPanel/Password", "newpass1");
    ASSERT_TRUE(ui.Press("LoginCanvas/SignInPanel/SignInButton"));
    ASSERT_EQ(ui.Message(), "Sign In success!");
    ASSERT_TRUE(ui.StepUntil([&] { return ui.Panel() == 3; }));

    // The clan screen opens from the welcome panel and leads back; so does the staff screen.
    ASSERT_TRUE(ui.Press("LoginCanvas/WelcomePanel/ClanButton"));
    ASSERT_TRUE(ui.InScene("ClanMenu"));
    ASSERT_TRUE(ui.Press("ClanMenuCanvas/BackButton"));
    ASSERT_TRUE(ui.InScene("Login"));
    ASSERT_TRUE(world.LoadScene("AdminPanel"));
    ASSERT_TRUE(ui.InScene("AdminPanel"));
    ASSERT_TRUE(ui.Press("AdminPanelCanvas/BackButton"));
    ASSERT_TRUE(ui.InScene("Login"));
    EXPECT_EQ(world.CaptureLog().Count(core::LogLevel::Error), 0u);
}
