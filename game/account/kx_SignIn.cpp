/*
 * Fills the sign-in form from what was remembered, passes the typed name and password to the
 * controller, and shows the user's statistics after sign-in. Awake() reads the name from the
 * settings and the password from the credential store, and SignIn() writes both back according to
 * the toggle. OnLogin() only displays what it is given.
 */
#include "game/account/kx_SignIn.h"

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginPro.h"
#include "game/clans/kx_ClanInfo.h"
#include "platform/core/Log.h"
#include "platform/engine/Credentials.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace {

// The credential store's key of the remembered password.
constexpr const char* kRememberedPassword = "login.remember.password";

}  // namespace

void kx_SignIn::Awake() {
    // A controller assigned beforehand is kept; the shared instance is just the fallback.
    if (!Login) Login = eng::Ref<kx_LoginPro>(kx_LoginPro::Instance());
    eng::World& world = eng::World::Current();
    eng::Settings& settings = eng::Settings::Of(world);
    eng::CredentialStore& credentials = eng::CredentialStore::Of(world);
    // An earlier version kept the password in the plain settings: move it, once, and clear it there.
    if (settings.HasKey(REMEMBER_Pass)) {
        const std::string legacy = settings.GetString(REMEMBER_Pass);
        // A password already in the credential store wins over the plain one, which is deleted
        // below in either case.
        if (!legacy.empty() && !credentials.HasKey(kRememberedPassword))
            credentials.SetString(kRememberedPassword, legacy);
        settings.DeleteKey(REMEMBER_Pass);
        // Without this save the removal might not outlast the session, and the plain password
        // could reappear at the next start.
        settings.Save();
    }
    // This entry holds the user name itself, although its key ends in "bool".
    m_rememberedName = settings.GetString(REMEMBER_KEY);
    m_rememberedPassword = credentials.GetString(kRememberedPassword);
    // The toggle has no stored state of its own; a remembered password is what turns it on.
    accountui::SetOn(RememberToggle, !m_rememberedPassword.empty());
    if (!m_rememberedName.empty()) accountui::SetInput(UserNameInput, m_rememberedName);
    if (!m_rememberedPassword.empty()) accountui::SetInput(PasswordInput, m_rememberedPassword);
}

void kx_SignIn::SignIn() {
    kx_LoginPro* login = Login.Get();
    if (!login) return;
    const std::string name = accountui::GetInput(UserNameInput);
    const std::string password = accountui::GetInput(PasswordInput);
    if (name.empty()) {
        core::LogMessage("User name can't be empty, please write your user name");
        login->SetLogText("User name can't be empty, please write your user name");
        return;
    }
    if (password.empty()) {
        core::LogMessage("Password can't be empty, please write your password");
        login->SetLogText("Password can't be empty, please write your password");
        return;
    }
    login->Login(name, password);
    eng::World& world = eng::World::Current();
    const bool remember = accountui::IsOn(RememberToggle);
    eng::Settings& settings = eng::Settings::Of(world);
    // With the toggle off, empty strings overwrite both the name and the password, so the next
    // Awake() has nothing to fill in.
    settings.SetString(REMEMBER_KEY, remember ? name : std::string());
    settings.Save();
    eng::CredentialStore::Of(world).SetString(kRememberedPassword, remember ? password : std::string());
    // Keeps RememberedName() and HasRememberedPassword() in step with what was just stored.
    m_rememberedName = remember ? name : std::string();
    m_rememberedPassword = remember ? password : std::string();
}

void kx_SignIn::OnLogin(const LoginUserInfo& info) {
    accountui::SetText(KillStatic, std::to_string(info.Kills));
    accountui::SetText(Deathstatic, std::to_string(info.Deaths));
    accountui::SetText(ScoreStatic, std::to_string(info.Score));
    accountui::SetText(CoinsText, std::to_string(info.Coins));
    accountui::SetText(PlayTimeStatic, kx_DataBaseUtils::TimeFormat(info.PlayTime));
    // The widget is dereferenced directly below, so it has to exist.
    if (!ClanNameText) return;
    // The clan line shows only for a clan member (also after another user signed in on this screen).
    const bool member = info.Clan && info.Clan->haveClan();
    accountui::SetText(ClanNameText, member ? info.Clan->Name : std::string());
    // Switching the parent hides whatever else sits under it along with the name; a widget without
    // a parent is switched itself.
    if (eng::Transform* parent = ClanNameText->transform().parent())
        parent->gameObject().SetActive(member);
    else
        ClanNameText->SetActive(member);
}
