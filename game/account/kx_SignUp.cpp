/*
 * Checks a registration before it is sent, so that the user sees the first problem as a message.
 * Update() keeps disallowed characters out of the login name while it is typed, and SignUp() reads
 * the inputs, runs Validate() and calls the controller only when that returns an empty string. The
 * required e-mail, the password length and the word filter depend on the settings record.
 */
#include "game/account/kx_SignUp.h"

#include <regex>

#include "game/account/LoginForm.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Transform.h"

namespace {

// "$" also matches before one final line feed, as the patterns were written for.
bool MatchesWhole(const std::string& text, const std::regex& pattern) {
    std::string_view body = text;
    // Drops one line feed at most: "Bob\n" passes as a name, "Bob\n\n" does not. A lone "\n"
    // leaves nothing, which neither pattern accepts.
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    return std::regex_match(body.begin(), body.end(), pattern);
}

const std::regex& NamePattern() {
    static const std::regex pattern("[a-zA-Z0-9_ ]+");  // immutable once built
    return pattern;
}

const std::regex& EmailPattern() {
    static const std::regex pattern(
        "[-!#$%&'*+/0-9=?A-Z^_a-z{|}~](\\.?[-!#$%&'*+/"
        "0-9=?A-Z^_a-z{|}~])*@[a-zA-Z](-?[a-zA-Z0-9])*(\\.[a-zA-Z](-?[a-zA-Z0-9])*)+");
    return pattern;
}

// Characters (code points) of UTF-8 text: every byte but the continuation bytes starts one.
int CharacterCount(const std::string& text) {
    // In "né" the bytes are 6E C3 A9; A9 is a continuation byte, so the count is 2.
    int count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

// Stricter than IsValidName(), which also accepts '_'. Characters outside ASCII vanish entirely,
// as none of their bytes falls in the ranges: "Jos_é 7" becomes "Jos 7".
std::string kx_SignUp::CleanLoginName(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (keep) out += c;
    }
    return out;
}

bool kx_SignUp::IsValidName(const std::string& text) {
    return MatchesWhole(text, NamePattern());
}

bool kx_SignUp::IsValidEmail(const std::string& text) {
    return MatchesWhole(text, EmailPattern());
}

void kx_SignUp::Awake() {
    loginform::Find(Login);
    accountui::SetCharacterLimit(UserNameInput, MaxNameLenght);
    const kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    if (data && !data->RequiredEmailVerification && EmailInput) {
        // Hides the input's parent, so anything grouped with the field goes too.
        if (eng::Transform* parent = EmailInput->transform().parent()) parent->gameObject().SetActive(false);
    }
}

void kx_SignUp::Update() {
    const std::string typed = accountui::GetInput(UserNameInput);
    const std::string clean = CleanLoginName(typed);
    // Writes back only on a difference, so the input is not set anew on every frame.
    if (clean != typed) accountui::SetInput(UserNameInput, clean);
}

std::string kx_SignUp::Validate(const std::string& login, const std::string& nick, const std::string& email,
                                const std::string& pass, const std::string& rePass) const {
    const kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    // Without a settings record the checks fall back to a required e-mail, five characters and no
    // word filter.
    const bool needEmail = !data || data->RequiredEmailVerification;
    const int minLength = data ? data->MinPasswordLenght : 5;
    if (login.empty()) return "Login name is empty";
    if (nick.empty()) return "Nick name is empty";
    if (pass.empty()) return "Password is empty";
    if (rePass.empty()) return "Re-password is empty";
    if (needEmail) {
        if (email.empty()) return "Email is empty";
        if (!IsValidEmail(email)) return "The given email is not a email format.";
    }
    if (CharacterCount(pass) < minLength)
        return core::Format("your password must be at least <b>{0}</b> characters", minLength);
    if (rePass != pass) return "Passwords doesn't match.";
    // Counts bytes, unlike the password check, but the next check admits ASCII only, so for an
    // accepted name both counts agree.
    if (login.size() < 3) return "Login name need have at least 3 or more characters length.";
    if (!IsValidName(login)) return "Login Name contain not allowed characters.";
    if (!IsValidName(nick)) return "Nick Name contain not allowed characters.";
    if (data && data->FilterUserNames && data->FilterName(nick))
        return "Your nick name is or contain an word that is not allowed.";
    // An exact comparison: names that differ only in case are accepted.
    if (nick == login) return "Nick name can't be same as Login Name.";
    return {};
}

void kx_SignUp::SignUp() {
    kx_LoginPro* login = loginform::Find(Login);
    const std::string name = accountui::GetInput(UserNameInput);
    const std::string nick = accountui::GetInput(NickNameInput);
    const std::string email = accountui::GetInput(EmailInput);
    const std::string pass = accountui::GetInput(PasswordInput);
    const std::string rePass = accountui::GetInput(RePasswordInput);
    const std::string problem = Validate(name, nick, email, pass, rePass);
    if (!problem.empty()) {
        // The empty-field messages also go to the log (the nick one with its own spelling).
        const bool emptyField = problem.find("is empty") != std::string::npos;
        // Depends on Validate()'s wording: the text "is empty" selects logging, and the exact nick
        // message selects the other spelling. Rewording those messages changes this too.
        loginform::Show(login, problem, emptyField,
                        problem == "Nick name is empty" ? "Nick Name is empty" : std::string());
        return;
    }
    // The password comes before the e-mail here, the reverse of Validate(); all are strings, so
    // the compiler would not notice a swap.
    if (login) login->SinUp(name, nick, pass, email);
}
