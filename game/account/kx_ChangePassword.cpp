/*
 * Checks the three inputs of the password change form and hands the current and new passwords to
 * kx_LoginPro once they pass; a failed check shows its message and ends the call.
 */
#include "game/account/kx_ChangePassword.h"

#include "game/account/LoginForm.h"
#include "game/account/kx_LoginPro.h"

void kx_ChangePassword::Awake() {
    loginform::Find(Login);
}

void kx_ChangePassword::Open() {
    if (kx_LoginPro* login = loginform::Find(Login)) login->ChangePanel(5);
}

std::string kx_ChangePassword::Validate(const std::string& current, const std::string& next,
                                        const std::string& repeat) {
    if (current.empty()) return "Password is empty";
    if (next.empty()) return "New Password is empty";
    if (repeat.empty()) return "Confirm password is empty";
    // A differing repeat is reported before a reused password, so with "a", "a", "b" the user sees
    // the mismatch message.
    if (repeat != next) return "New Passwords do not match.";
    if (next == current) return "New password can't be the same as the current.";
    return {};
}

void kx_ChangePassword::ResetPassword() {
    kx_LoginPro* login = loginform::Find(Login);
    const std::string current = accountui::GetInput(CurrentPassInput);
    const std::string next = accountui::GetInput(NewPassInput);
    const std::string problem = Validate(current, next, accountui::GetInput(ReNewPassInput));
    if (!problem.empty()) {
        // The last argument is true just for the missing-field messages, recognised by the word
        // "empty" in Validate's text.
        loginform::Show(login, problem, problem.find("empty") != std::string::npos);
        return;
    }
    if (login) login->ChangePassword(current, next);
}
