#pragma once
// The sign-in screen's controller: checks the backend and the game version, starts the platform
// sign-in, signs users in (name and password, or the platform identity), offers guest play, switches
// panels, registers accounts, changes and resets passwords, and finally fades out and loads the next
// scene. Every request of the screen is serialised by isRequesting.
#include <memory>
#include <string>
#include <vector>

#include "game/account/AccountUi.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Task.h"

namespace eng {
class Animator;
}
class LoginUserInfo;
class kx_BanSystem;
class kx_DataBase;
class kx_SignIn;

// The screen's states; Transition() is the one place they change.
enum class LoginScreenState { Starting, Outdated, Authorising, Idle, Requesting, SignedIn, Banned };

class kx_LoginPro : public eng::Behaviour {
public:
    // Panels: 0 sign-in, 2 account not active, 3 welcome, 4 registered, 5 password change,
    // 6 reset without user, 7 reset key.
    std::vector<accountui::Widget> Panels;
    accountui::Widget LoadingUI;
    eng::TemplateRef DataBaseTemplate;
    accountui::Widget TermsAndConditions;
    accountui::Widget AdminPanelButon;
    accountui::Widget ClanButton;
    accountui::Widget OutdatedUI;
    eng::Ref<eng::Animator> PanelAnim;
    accountui::Widget LogText;
    accountui::Widget LoginSuccessText;
    accountui::Widget FadeAlpha;
    accountui::Widget GuestButton;
    accountui::Widget AuthorizingUI;
    // Invoked once after a successful sign-in.
    eng::Event<> OnLogin;

    bool isRequesting = false;
    eng::Ref<kx_DataBase> DataBase;
    bool isLogin = false;
    std::shared_ptr<LoginUserInfo> LocalUserInfo;
    std::string lastKey;
    eng::Ref<kx_BanSystem> Ban;
    std::string currentIP;
    eng::Ref<kx_SignIn> SignIn;

    // The scene's controller, cached.
    static kx_LoginPro* Instance();

    void Awake() override;
    void Start() override;

    void Login(const std::string& user, const std::string& pass);
    void PlayAsGuest();
    void Continue();
    void LoadAdminPanel();
    void LoadClanMenu();
    void ChangePanel(int id);
    void ShowTerms(bool active);
    void SetLogText(const std::string& text);
    void ErrorType(const std::string& error, bool fromGoogle);
    const std::string& GetKey() const { return lastKey; }
    const std::string& CurrentIp() const { return currentIP; }

    // Registration and passwords.
    void SinUp(const std::string& user, const std::string& nick, const std::string& pass,
               const std::string& email);
    void ChangePassword(const std::string& pass, const std::string& newpass);
    void RequestNewPassword(const std::string& user, const std::string& email);
    void ResetPassword(const std::string& user, const std::string& pass, const std::string& key);

    // What the screen shows now (also mirrored to its widgets).
    const std::string& LogTextValue() const { return m_logText; }
    const std::string& WelcomeText() const { return m_welcomeText; }
    int ActivePanel() const { return m_activePanel; }
    float FadeValue() const { return m_fade; }
    bool GuestAllowed() const { return m_guestAllowed; }
    void SetGuestAllowed(bool allowed);
    LoginScreenState State() const { return m_state; }
    bool IsOutdated() const { return m_state == LoginScreenState::Outdated; }

private:
    friend class kx_BanSystem;
    void Transition(LoginScreenState next);
    void SetRequesting(bool requesting);
    bool CanRequest() const;
    eng::Task StartUp();
    eng::Task LoginProcess(std::string user, std::string pass, bool fromGoogle);
    eng::Task RegisterProcess(std::string user, std::string nick, std::string pass, std::string email,
                              bool fromGoogle);
    eng::Task ChangePasswordRequest(std::string pass, std::string newpass);
    eng::Task PasswordRequest(std::string user, std::string email);
    eng::Task ResetPasswordCall(std::string user, std::string pass, std::string key);
    eng::Task ChangePanelAnim(int id);
    eng::Task LoadSceneSecuence(std::string scene);
    void StartPlatformSignIn();
    void RegisterPlatformIdentity();
    eng::Task PlatformRegisterTask(std::string id, std::string name, std::string email);

    std::string m_logText;
    std::string m_welcomeText;
    int m_activePanel = -1;
    float m_fade = 0;
    bool m_guestAllowed = false;
    bool m_fading = false;
    LoginScreenState m_state = LoginScreenState::Starting;
};
