#pragma once
// The registration form of the sign-in screen: validates what was typed and hands it to the
// controller, which sends the request.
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
