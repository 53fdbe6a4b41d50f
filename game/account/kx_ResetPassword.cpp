/*
 * Runs the two steps of a password reset, checking the inputs locally before the controller sends
 * anything. SendEmail() stores the account name in user, and ChangePassword() sends that stored
 * name with the key and new password, so the steps must run in this order on the same component.
 */
#include "game/account/kx_ResetPassword.h"

#include "game/account/LoginForm.h"
#include "game/account/kx_LoginPro.h"

void kx_ResetPassword::Awake() {
    loginform::Find(Login);
}

void kx_ResetPassword::SendEmail() {
    kx_LoginPro* login = loginform::Find(Login);
    const std::string email = accountui::GetInput(EmailInput);
    // Stored before the checks, so an attempt with an empty name also clears the name of an
    // earlier one.
    user = accountui::GetInput(UsernameInput);
    if (email.empty()) return loginform::Show(login, "Email can't be empty.", true);
    if (user.empty()) return loginform::Show(login, "Username can't be empty.", true);
    if (login) login->RequestNewPassword(user, email);
}

void kx_ResetPassword::ChangePassword() {
    kx_LoginPro* login = loginform::Find(Login);
    const std::string key = accountui::GetInput(KeyInput);
    const std::string next = accountui::GetInput(NewPassInput);
    const std::string repeat = accountui::GetInput(ReNewPassInput);
    if (next.empty()) return loginform::Show(login, "New Password is empty", true);
    if (repeat.empty()) return loginform::Show(login, "Confirm password is empty", true);
    if (key.empty()) return loginform::Show(login, "Key can't be empty", true);
    // The typed key is not compared here: only the server knows the mailed key.
    if (user.empty()) {
        // No name is held from step 1, so there is no account to send the key for.
        loginform::Show(login, "Has logged out, please try again");
        if (login) login->ChangePanel(6);
        return;
    }
    if (repeat != next) return loginform::Show(login, "New Passwords do not match.");
    if (login) {
        // Clears the message of a previous failed attempt before the new request starts.
        login->SetLogText("");
        login->ResetPassword(user, next, key);
    }
}
