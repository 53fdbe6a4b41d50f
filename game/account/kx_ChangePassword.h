#pragma once
// The password change form of the sign-in screen: validates what was typed and hands it to the
// controller, which sends the request.
#include <string>

#include "game/account/AccountUi.h"
#include "platform/engine/Component.h"

class kx_LoginPro;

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
