/*
 * Runs the sign-in screen from its first frame to the fade into the next scene. Awake finds or
 * creates the objects the screen works with, then Start shows the first panel and launches
 * StartUp, which checks the game version and tries the platform sign-in. That path and the typed
 * form both end in LoginProcess, which hands the user to the database client. Requests are tasks
 * that suspend at each co_await, so isRequesting and m_state tell the rest of the screen what is
 * under way. SetRequesting has to release the flag on each way out except a ban.
 */
#include "game/account/kx_LoginPro.h"

#include "game/account/LoginErrorCode.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/PlatformSignIn.h"
#include "game/account/SignInReply.h"
#include "game/account/kx_BanSystem.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/account/kx_SignIn.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/core/kx_GameData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/http/HttpSystem.h"

namespace {

const eng::SceneInstance<kx_LoginPro> s_instance;

}  // namespace

kx_LoginPro* kx_LoginPro::Instance() {
    return s_instance.Get(true);
}

void kx_LoginPro::Awake() {
    s_instance.Set(this);
    eng::World& world = eng::World::Current();
    kx_DataBase* db = kx_DataBase::Instance();
    // The client comes from the first source that has one: the existing instance, the template, or
    // a bare new object. DataBase is therefore set from here on.
    if (!db) {
        if (eng::GameObject* made = DataBaseTemplate.empty() ? nullptr : eng::Instantiate(DataBaseTemplate))
            db = made->GetComponent<kx_DataBase>();
        if (!db) {
            // A scene without the template still gets its backend client object.
            eng::GameObject& object = world.CreateGameObject("DataBase");
            db = &object.AddComponent<kx_DataBase>();
        }
    }
    DataBase = eng::Ref<kx_DataBase>(db);
    if (!Ban) Ban = eng::Ref<kx_BanSystem>(world.FindObjectOfType<kx_BanSystem>(true));
    if (!SignIn) {
        // A form below this object wins over one elsewhere in the scene, and the loop stops at the
        // first.
        for (kx_SignIn* form : gameObject().GetComponentsInChildren<kx_SignIn>(true)) {
            SignIn = eng::Ref<kx_SignIn>(form);
            break;
        }
        if (!SignIn) SignIn = eng::Ref<kx_SignIn>(world.FindObjectOfType<kx_SignIn>(true));
    }
    // The server auth code is requested here because LoginProcess and RegisterProcess send it as
    // "authcode" for a platform identity.
    PlatformSignInService::Current().Activate({.scope = "profile",
                                               .requestEmail = true,
                                               .requestServerAuthCode = true,
                                               .forceRefresh = false,
                                               .debugLog = true});
    // PlayAsGuest does nothing until SetGuestAllowed(true) is called.
    SetGuestAllowed(false);
    accountui::SetAlpha(FadeAlpha, 0);
    accountui::SetActive(AdminPanelButon, false);
    accountui::SetActive(ClanButton, false);
}

void kx_LoginPro::Start() {
    // Straight to panel 0: the first panel needs no animation.
    for (const auto& panel : Panels) accountui::SetActive(panel, false);
    if (!Panels.empty()) accountui::SetActive(Panels[0], true);
    m_activePanel = 0;
    accountui::SetActive(LoadingUI, false);
    StartTask(StartUp(), "StartUp");
    if (kx_BanSystem* ban = Ban.Get()) ban->Process();
}

// A change asked for after either final state is dropped silently, so callers need no test of
// their own.
void kx_LoginPro::Transition(LoginScreenState next) {
    // Outdated and banned are final: nothing brings the screen back from them.
    if (m_state == LoginScreenState::Outdated || m_state == LoginScreenState::Banned) return;
    m_state = next;
}

// The flag and the indicator follow the argument every time, but a release changes the state only
// from Requesting. A state set in the meantime is kept, and isLogin decides between SignedIn and
// Idle.
void kx_LoginPro::SetRequesting(bool requesting) {
    isRequesting = requesting;
    accountui::SetActive(LoadingUI, requesting);
    if (requesting)
        Transition(LoginScreenState::Requesting);
    else if (m_state == LoginScreenState::Requesting)
        Transition(isLogin ? LoginScreenState::SignedIn : LoginScreenState::Idle);
}

// The public request methods ask this before starting a task. The tasks do not repeat the test, so
// code that starts one directly must know that no request is running.
bool kx_LoginPro::CanRequest() const {
    return !isRequesting && kx_LoginProDataBase::Instance() && m_state != LoginScreenState::Banned;
}

void kx_LoginPro::SetLogText(const std::string& text) {
    m_logText = text;
    accountui::SetText(LogText, text);
}

void kx_LoginPro::SetGuestAllowed(bool allowed) {
    m_guestAllowed = allowed;
    accountui::SetInteractable(GuestButton, allowed);
}

void kx_LoginPro::ShowTerms(bool active) {
    accountui::SetActive(TermsAndConditions, active);
}

// --- start-up

eng::Task kx_LoginPro::StartUp() {
    // Waits for the game data because the version comparison below reads it.
    if (!kx_GameData::Instance()) co_await kx_GameData::AsyncLoadData();
    kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    if (!data) co_return;
    // This request does not go through SetRequesting, so a user can sign in by hand while it is
    // pending.
    auto request = data->Get(URLType::Init);
    co_await http::Await(request);
    if (kx_DataBaseUtils::TransportFailed(request->GetReply(), true)) {
        Transition(LoginScreenState::Idle);
        co_return;
    }
    // Field 0 is the client's address, sent later as "uIP" on registration and stored in the
    // signed-in user. Field 1 is the game version and is needed only when CheckGameVersion is on.
    const auto fields = kx_DataBaseUtils::Split(request->GetReply().body, '|');
    currentIP = fields.empty() ? std::string() : fields[0];
    kx_BanSystem* ban = Ban.Get();
    if (data->CheckGameVersion) {
        if (fields.size() < 2) {
            // No version to compare: manual sign-in still works, the platform sign-in does not start.
            core::LogWarning("The start-up reply has no game version");
            Transition(LoginScreenState::Idle);
            co_return;
        }
        kx_GameData* gameData = kx_GameData::Instance();
        const std::string ours = gameData ? gameData->GameVersion : std::string();
        // The versions are compared as plain text, so "1.0" and "1.0.0" differ. Without game data
        // ours is empty and matches only an empty field.
        if (fields[1] != ours) {
            accountui::SetActive(OutdatedUI, true);
            if (ban) accountui::SetActive(ban->CheckingBanUI, false);
            core::LogWarning(core::Format("Outdated version: {0} - {1}", ours, fields[1]));
            Transition(LoginScreenState::Outdated);
            co_return;
        }
    }
    if (ban) accountui::SetActive(ban->CheckingBanUI, false);
    StartPlatformSignIn();
}

void kx_LoginPro::StartPlatformSignIn() {
    accountui::SetActive(AuthorizingUI, true);
    Transition(LoginScreenState::Authorising);
    // The answer may come after the screen is gone, so the callback holds a Ref and tests it
    // instead of capturing this.
    eng::Ref<kx_LoginPro> self(this);
    PlatformSignInService::Current().Authenticate([self](bool success) {
        kx_LoginPro* screen = self.Get();
        if (!screen) return;
        accountui::SetActive(screen->AuthorizingUI, false);
        // A typed sign-in may have moved the state to Requesting while the platform was working,
        // and that state must stay.
        if (screen->m_state == LoginScreenState::Authorising) screen->Transition(LoginScreenState::Idle);
        if (!success) {
            screen->SetLogText("Google Failed to Authorize your login");
            core::LogMessage("Google Failed to Authorize your login");
            return;
        }
        // If another request is running, the platform's result is dropped.
        if (!screen->CanRequest()) return;
        const PlatformSignInService& platform = PlatformSignInService::Current();
        // The password is the player id followed by the display name: id "42" and name "Fox" give
        // "42Fox". PlatformRegisterTask must build the same text, or the account it creates would
        // not match this sign-in.
        screen->StartTask(
            screen->LoginProcess(platform.PlayerId(), platform.PlayerId() + platform.DisplayName(), true),
            "Login");
    });
}

// --- sign-in

void kx_LoginPro::Login(const std::string& user, const std::string& pass) {
    if (!CanRequest()) return;
    StartTask(LoginProcess(user, pass, false), "Login");
}

// The strings are taken by value because the task outlives the caller's arguments; references
// could dangle after the first co_await. Order matters further down: the clan data is fetched
// before the user is handed over, and the ban check comes before isLogin and OnLogin.
eng::Task kx_LoginPro::LoginProcess(std::string user, std::string pass, bool fromGoogle) {
    kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    if (!data) co_return;
    SetRequesting(true);
    SetLogText("");
    http::Form form;
    form.Add("name", user).Add("password", pass);
    // A platform identity proves itself with the platform's code, not with the derived password.
    if (fromGoogle) form.Add("authcode", PlatformSignInService::Current().GetServerAuthCode());
    auto request = data->Post(URLType::Login, form);
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (kx_DataBaseUtils::TransportFailed(reply, true, "Error: ")) {
        SetRequesting(false);
        co_return;
    }
    if (!IsSignInSuccess(reply.body)) {
        // Error replies are short codes; a success reply (with its session token) never gets here.
        core::LogMessage(reply.body);
        // For an unknown platform user this starts a registration task, which waits until the next
        // line releases the request.
        ErrorType(reply.body, fromGoogle);
        SetRequesting(false);
        co_return;
    }
    // A reply can look like a success and still not parse. The user then stays signed out and sees
    // a message.
    std::optional<SignInReply> parsed = ParseSignInReply(reply.body);
    if (!parsed) {
        SetLogText(std::string(kUnreadableSignInReply));
        SetRequesting(false);
        co_return;
    }
    std::shared_ptr<LoginUserInfo> user_info = parsed->User;
    kx_DataBase* db = DataBase.Get();
    // The clan request already needs the session; the user is handed over afterwards.
    {
        http::Form clanForm =
            user_info->Clan->BasicInfoForm(kx_DataBaseUtils::RequestHash({}, data->SecretKey));
        // An ID of -1 marks a user without a clan, for whom no request is sent.
        if (user_info->Clan->ID != -1) {
            // The session is added by hand because the database client receives it only in OnLogin
            // below.
            if (!parsed->Session.empty()) clanForm.Add("session", parsed->Session);
            auto clanRequest = data->Post(URLType::Clans, clanForm);
            co_await http::Await(clanRequest);
            const http::Reply& clanReply = clanRequest->GetReply();
            // A failed clan request is only logged, and the sign-in goes on without the clan
            // details.
            if (clanReply.Failed())
                core::LogError(clanReply.error);
            else
                user_info->Clan->ApplyBasicInfoReply(clanReply.body);
        }
    }
    accountui::SetActive(ClanButton, true);
    parsed->ReadOwnedItems();
    user_info->IP = currentIP;
    // Looked up again because the object may have gone while the clan request was awaited.
    db = DataBase.Get();
    if (db) {
        db->OnLogin(user_info, parsed->Session);
        db->CacheAccessToken = pass;
    }
    LocalUserInfo = user_info;
    if (kx_SignIn* form = SignIn.Get()) form->OnLogin(*user_info);
    SetLogText("Sign In success!");

    kx_BanSystem* ban = Ban.Get();
    // A banned user has already reached the database client and the form, but isLogin stays false
    // and OnLogin is not raised.
    if (data->DetectBan && ban && ban->CheckBanAccount(user_info->LoginName)) {
        // The screen accepts nothing more: the indicator stays and the request flag stays set.
        isRequesting = true;
        accountui::SetActive(LoadingUI, true);
        Transition(LoginScreenState::Banned);
        co_return;
    }
    isLogin = true;
    // The request flag is still set while the handlers run, so CanRequest refuses a request made
    // from one of them.
    OnLogin.Raise();
    co_await eng::Seconds(1);
    if (data->AutomaticallyLoadScene) {
        Continue();
    } else {
        m_welcomeText = core::Format("Welcome <b>{0}</b>", user_info->NickName);
        accountui::SetText(LoginSuccessText, m_welcomeText);
        const Status status = user_info->UserStatus;
        if (status == Status::Admin || status == Status::Moderator)
            accountui::SetActive(AdminPanelButon, true);
        ChangePanel(3);
    }
    // isLogin is true by now, so the state becomes SignedIn.
    SetRequesting(false);
}

// An unknown user is an error for a typed sign-in but leads to registration for a platform
// identity. RegisterProcess passes false for fromGoogle, so a refused registration does not start
// another.
void kx_LoginPro::ErrorType(const std::string& error, bool fromGoogle) {
    const LoginError described = DescribeLoginError(error);
    if (described.code == LoginErrorCode::UserNotExist && fromGoogle) {
        SetLogText("Registering...");
        RegisterPlatformIdentity();
        return;
    }
    SetLogText(described.message);
    if (described.code == LoginErrorCode::NotActive) ChangePanel(2);
}

void kx_LoginPro::RegisterPlatformIdentity() {
    const PlatformSignInService& platform = PlatformSignInService::Current();
    StartTask(PlatformRegisterTask(platform.PlayerId(), platform.DisplayName(), platform.Email()),
              "PlatformRegister");
}

// Without the wait, the SetRequesting(false) that follows ErrorType in LoginProcess would release
// the flag this registration had just taken.
eng::Task kx_LoginPro::PlatformRegisterTask(std::string id, std::string name, std::string email) {
    // Starts once the sign-in task that found no account has released the request.
    co_await eng::Until([this] { return !isRequesting; });
    co_await RegisterProcess(id, name, id + name, email, true);
}

// --- guest play and scene changes

void kx_LoginPro::PlayAsGuest() {
    if (!m_guestAllowed) return;
    // Set before the fade starts, so the flag is in place when the next scene loads.
    if (kx_DataBase* db = DataBase.Get()) db->isGuest = true;
    Continue();
}

void kx_LoginPro::Continue() {
    if (kx_LoginProDataBase* data = kx_LoginProDataBase::Instance())
        StartTask(LoadSceneSecuence(data->OnLoginLoadLevel), "Fade");
}

void kx_LoginPro::LoadAdminPanel() {
    StartTask(LoadSceneSecuence("AdminPanel"), "Fade");
}

void kx_LoginPro::LoadClanMenu() {
    StartTask(LoadSceneSecuence("ClanMenu"), "Fade");
}

eng::Task kx_LoginPro::LoadSceneSecuence(std::string scene) {
    // One fade at a time: a second press while fading does not load the scene twice.
    if (m_fading) co_return;
    m_fading = true;
    while (m_fade < 1) {
        // The fade gains 2 per second and lasts half a second: frames of 0.1 s add 0.2 each and
        // finish in five steps. The cap makes it end at exactly 1.
        m_fade = std::min(1.0f, m_fade + static_cast<float>(eng::Time::deltaTime() * 2));
        accountui::SetAlpha(FadeAlpha, m_fade);
        if (m_fade < 1) co_await eng::NextFrame();
    }
    // On success m_fading stays set, which blocks a second load until the scene is replaced.
    if (kx_DataBaseUtils::LoadLevel(scene)) co_return;
    // The scene could not be loaded (logged): the screen comes back and stays usable.
    m_fade = 0;
    accountui::SetAlpha(FadeAlpha, 0);
    m_fading = false;
}

void kx_LoginPro::ChangePanel(int id) {
    // Ids 0 to 7 are accepted even when fewer panels are assigned. With three panels, id 7 hides
    // them all and still becomes the active panel, while id 8 is logged and refused.
    if (id < 0 || static_cast<size_t>(id) >= std::max<size_t>(Panels.size(), 8)) {
        core::LogError(core::Format("The sign-in screen has no panel {0}", id));
        return;
    }
    StartTask(ChangePanelAnim(id), "ChangePanel");
}

eng::Task kx_LoginPro::ChangePanelAnim(int id) {
    if (eng::Animator* animator = PanelAnim.Get()) {
        animator->Play("change", 0, 0);
        // The panels are swapped halfway through the clip, so a clip of 1 s switches after 0.5 s.
        // Without an animator, or with a clip of length 0, the swap happens at once.
        const float half = animator->GetCurrentAnimatorStateInfo(0).length / 2;
        if (half > 0) co_await eng::Seconds(half);
    }
    for (const auto& panel : Panels) accountui::SetActive(panel, false);
    if (static_cast<size_t>(id) < Panels.size()) accountui::SetActive(Panels[static_cast<size_t>(id)], true);
    // ActivePanel() reports the old panel until the swap is done.
    m_activePanel = id;
}
