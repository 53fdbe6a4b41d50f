/*
 * Checks the text typed into three account forms and passes accepted values to kx_LoginPro, which
 * the forms share as their controller. Each form finds it through FindLogin, reads its inputs, and
 * runs ordered checks where the first failure is shown and ends the call. The reset form works in
 * two steps: SendEmail stores the user name in the object, and ChangePassword sends that stored
 * name with the key. Its second step therefore depends on the first having run on the same object.
 */
#include "game/account/kx_AccountForms.h"

#include <regex>

#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Transform.h"

namespace {

// "$" also matches before one final line feed, as the patterns were written for.
bool MatchesWhole(const std::string& text, const std::regex& pattern) {
    // With the name pattern "abc\n" passes, since one line feed is cut before matching, while
    // "abc\n\n" keeps one and fails. A lone "\n" becomes empty and fails because the pattern needs
    // at least one character.
    std::string_view body = text;
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    return std::regex_match(body.begin(), body.end(), pattern);
}

const std::regex& NamePattern() {
    static const std::regex pattern("[a-zA-Z0-9_ ]+");  // immutable once built
    return pattern;
}

const std::regex& EmailPattern() {
    // A dot must be followed by another permitted character, so before the @ "a.b" passes while
    // "a..b", ".a" and "a." fail. After it, at least two dot-separated labels are needed, each
    // starting with a letter and not ending in a hyphen.
    static const std::regex pattern(
        "[-!#$%&'*+/0-9=?A-Z^_a-z{|}~](\\.?[-!#$%&'*+/"
        "0-9=?A-Z^_a-z{|}~])*@[a-zA-Z](-?[a-zA-Z0-9])*(\\.[a-zA-Z](-?[a-zA-Z0-9])*)+");
    return pattern;
}

kx_LoginPro* FindLogin(eng::Ref<kx_LoginPro>& login) {
    // The lookup is repeated while the reference is unset, so a controller that did not exist
    // during Awake can still be found on a later call. The result may be null, which callers have
    // to test.
    if (!login) login = eng::Ref<kx_LoginPro>(kx_LoginPro::Instance());
    return login.Get();
}

void Show(kx_LoginPro* login, const std::string& text, bool log = false, const std::string& logLine = {}) {
    // The log line may differ from the text on screen; an empty logLine means both are the same.
    // Without a controller only the log part happens.
    if (log) core::LogMessage(logLine.empty() ? text : logLine);
    if (login) login->SetLogText(text);
}

}  // namespace

// --- registration

std::string kx_SignUp::CleanLoginName(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Explicit ASCII ranges keep the result independent of the locale and drop each byte of a
        // multi-byte character. "a_b-c 1" becomes "abc 1": the underscore goes too, although
        // NamePattern accepts it, so underscores survive only in nick names.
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
    FindLogin(Login);
    accountui::SetCharacterLimit(UserNameInput, MaxNameLenght);
    const kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    // Hiding the parent takes everything beneath it along with the input. Validate skips the email
    // checks under the same flag; with no settings object the field stays visible and an email is
    // required, so both places have to agree.
    if (data && !data->RequiredEmailVerification && EmailInput) {
        if (eng::Transform* parent = EmailInput->transform().parent()) parent->gameObject().SetActive(false);
    }
}

void kx_SignUp::Update() {
    const std::string typed = accountui::GetInput(UserNameInput);
    const std::string clean = CleanLoginName(typed);
    // Writing back only on a difference leaves the input alone in ordinary frames. Cleaning is
    // idempotent, so one bad keystroke causes one write and not a loop.
    if (clean != typed) accountui::SetInput(UserNameInput, clean);
}

std::string kx_SignUp::Validate(const std::string& login, const std::string& nick, const std::string& email,
                                const std::string& pass, const std::string& rePass) const {
    const kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    // Without the settings object the stricter choice applies: email is needed and the minimum
    // password length is 5.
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
    // The cast keeps the comparison signed; as an unsigned value a negative minimum would turn
    // huge and refuse every password. With a minimum of 5, "abcd" gets this message even if the
    // repeat differs as well.
    if (static_cast<int>(pass.size()) < minLength)
        return core::Format("your password must be at least <b>{0}</b> characters", minLength);
    if (rePass != pass) return "Passwords doesn't match.";
    if (login.size() < 3) return "Login name need have at least 3 or more characters length.";
    if (!IsValidName(login)) return "Login Name contain not allowed characters.";
    if (!IsValidName(nick)) return "Nick Name contain not allowed characters.";
    if (data && data->FilterUserNames && data->FilterName(nick))
        return "Your nick name is or contain an word that is not allowed.";
    // The comparison is exact, so "Bob" and "bob" count as different names.
    if (nick == login) return "Nick name can't be same as Login Name.";
    return {};
}

void kx_SignUp::SignUp() {
    kx_LoginPro* login = FindLogin(Login);
    const std::string name = accountui::GetInput(UserNameInput);
    const std::string nick = accountui::GetInput(NickNameInput);
    const std::string email = accountui::GetInput(EmailInput);
    const std::string pass = accountui::GetInput(PasswordInput);
    const std::string rePass = accountui::GetInput(RePasswordInput);
    const std::string problem = Validate(name, nick, email, pass, rePass);
    if (!problem.empty()) {
        // The empty-field messages also go to the log (the nick one with its own spelling).
        const bool emptyField = problem.find("is empty") != std::string::npos;
        Show(login, problem, emptyField,
             problem == "Nick name is empty" ? "Nick Name is empty" : std::string());
        return;
    }
    // The password comes before the email here, the reverse of Validate. All four arguments are
    // strings, so a swapped pair would still compile.
    if (login) login->SinUp(name, nick, pass, email);
}

// --- password change

void kx_ChangePassword::Awake() {
    FindLogin(Login);
}

void kx_ChangePassword::Open() {
    if (kx_LoginPro* login = FindLogin(Login)) login->ChangePanel(5);
}

std::string kx_ChangePassword::Validate(const std::string& current, const std::string& next,
                                        const std::string& repeat) {
    if (current.empty()) return "Password is empty";
    if (next.empty()) return "New Password is empty";
    if (repeat.empty()) return "Confirm password is empty";
    // A mistyped repeat is reported before a reused password, so the last check works on a
    // confirmed value.
    if (repeat != next) return "New Passwords do not match.";
    if (next == current) return "New password can't be the same as the current.";
    return {};
}

void kx_ChangePassword::ResetPassword() {
    kx_LoginPro* login = FindLogin(Login);
    const std::string current = accountui::GetInput(CurrentPassInput);
    const std::string next = accountui::GetInput(NewPassInput);
    const std::string problem = Validate(current, next, accountui::GetInput(ReNewPassInput));
    if (!problem.empty()) {
        // The wording decides what is logged: just the three missing-field messages of Validate
        // contain "empty". Rewording them changes the logging.
        Show(login, problem, problem.find("empty") != std::string::npos);
        return;
    }
    if (login) login->ChangePassword(current, next);
}

// --- password reset

void kx_ResetPassword::Awake() {
    FindLogin(Login);
}

void kx_ResetPassword::SendEmail() {
    kx_LoginPro* login = FindLogin(Login);
    const std::string email = accountui::GetInput(EmailInput);
    // Stored before the checks, so an attempt with a blank user name also clears the name from an
    // earlier attempt, and ChangePassword then refuses to continue.
    user = accountui::GetInput(UsernameInput);
    if (email.empty()) return Show(login, "Email can't be empty.", true);
    if (user.empty()) return Show(login, "Username can't be empty.", true);
    if (login) login->RequestNewPassword(user, email);
}

void kx_ResetPassword::ChangePassword() {
    kx_LoginPro* login = FindLogin(Login);
    const std::string key = accountui::GetInput(KeyInput);
    const std::string next = accountui::GetInput(NewPassInput);
    const std::string repeat = accountui::GetInput(ReNewPassInput);
    if (next.empty()) return Show(login, "New Password is empty", true);
    if (repeat.empty()) return Show(login, "Confirm password is empty", true);
    if (key.empty()) return Show(login, "Key can't be empty", true);
    // The typed key is not compared here: only the server knows the mailed key.
    if (user.empty()) {
        Show(login, "Has logged out, please try again");
        if (login) login->ChangePanel(6);
        return;
    }
    if (repeat != next) return Show(login, "New Passwords do not match.");
    if (login) {
        // The old message is cleared first, so an earlier error does not remain on screen while
        // the request runs.
        login->SetLogText("");
        // The name is the one SendEmail stored, so later edits to the user name input have no
        // effect on this request.
        login->ResetPassword(user, next, key);
    }
}
