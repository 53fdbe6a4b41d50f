#pragma once
// The sign-in form: name and password inputs, the remember toggle, and the signed-in user's
// statistics. A remembered password lives only in the credential store.
#include <memory>
#include <string>

#include "game/account/AccountUi.h"
#include "platform/engine/Component.h"

class LoginUserInfo;
class kx_LoginPro;

class kx_SignIn : public eng::Behaviour {
public:
    static constexpr const char* REMEMBER_KEY = "login.remember.bool";
    // The plain settings entry an earlier version kept the password under; migrated at creation.
    static constexpr const char* REMEMBER_Pass = "pass.remember.bool";

    accountui::Widget UserNameInput;
    accountui::Widget PasswordInput;
    accountui::Widget KillStatic;
    accountui::Widget Deathstatic;
    accountui::Widget ScoreStatic;
    accountui::Widget PlayTimeStatic;
    accountui::Widget CoinsText;
    accountui::Widget ClanNameText;
    accountui::Widget RememberToggle;
    eng::Ref<kx_LoginPro> Login;

    void Awake() override;
    void SignIn();
    void OnLogin(const LoginUserInfo& info);

    // What the form read at creation (also put into its inputs).
    const std::string& RememberedName() const { return m_rememberedName; }
    bool HasRememberedPassword() const { return !m_rememberedPassword.empty(); }

private:
    std::string m_rememberedName;
    std::string m_rememberedPassword;
};
