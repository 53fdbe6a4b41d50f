#pragma once
// The registration, password change and password reset forms of the sign-in screen. They validate
// what was typed and hand it to the controller, which sends the requests.
#include <string>

#include "game/account/AccountUi.h"
#include "platform/engine/Component.h"

class kx_LoginPro;

class kx_SignUp : public eng::Behaviour {
public:
    int MaxNameLenght = 15;
    accountui::Widget UserNameInput;
    accountui::Widget NickNameInput;
    accountui::Widget EmailInput;
    accountui::Widget PasswordInput;
    accountui::Widget RePasswordInput;
    eng::Ref<kx_LoginPro> Login;

    void Awake() override;
    void Update() override;
    void SignUp();
    // The checks of SignUp() on given values: the message of the first failure, empty when fine.
    std::string Validate(const std::string& login, const std::string& nick, const std::string& email,
                         const std::string& pass, const std::string& rePass) const;
    // The login name as the input keeps it: letters, digits and spaces only.
    static std::string CleanLoginName(const std::string& text);
    static bool IsValidName(const std::string& text);
    static bool IsValidEmail(const std::string& text);
};

class kx_ChangePassword : public eng::Behaviour {
public:
    accountui::Widget CurrentPassInput;
    accountui::Widget NewPassInput;
    accountui::Widget ReNewPassInput;
    eng::Ref<kx_LoginPro> Login;

    void Awake() override;
    void Open();
    void ResetPassword();
    static std::string Validate(const std::string& current, const std::string& next,
                                const std::string& repeat);
};

class kx_ResetPassword : public eng::Behaviour {
public:
    accountui::Widget UsernameInput;
    accountui::Widget EmailInput;
    accountui::Widget KeyInput;
    accountui::Widget NewPassInput;
    accountui::Widget ReNewPassInput;
    eng::Ref<kx_LoginPro> Login;
    std::string user;  // captured by step 1, used again by step 2

    void Awake() override;
    void SendEmail();
    void ChangePassword();
};
