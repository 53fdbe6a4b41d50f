#pragma once
// The password reset form of the sign-in screen: step 1 mails a reset key, step 2 sets a new
// password with it. The controller sends the requests.
#include <string>

#include "game/account/AccountUi.h"
#include "platform/engine/Component.h"

class kx_LoginPro;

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
