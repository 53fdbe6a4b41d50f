/*
 * Tells the content registry which account types content may create and which of their members it
 * may set. Each Field call pairs the name used in content with a pointer to the member, and the
 * registry uses that pair to move values between the two. The calls only describe types: no
 * component or asset is created here. A member without a Field call cannot be set from content, so
 * adding one to a class also means adding it here if content is to fill it.
 */
#include "game/account/AccountComponents.h"

#include "game/account/Googlesignin.h"
#include "game/account/kx_AccountButton.h"
#include "game/account/kx_BanSystem.h"
#include "game/account/kx_ChangePassword.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/account/kx_ResetPassword.h"
#include "game/account/kx_SignIn.h"
#include "game/account/kx_SignUp.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Animator.h"

// The quoted names are part of the content format, odd spellings such as "MinPasswordLenght"
// included. Changing one breaks content that uses it, while a C++ member can be renamed freely as
// long as its string stays. A wrong member name fails to compile, but a wrong string does not.
void RegisterAccountComponents(eng::ComponentRegistry& reg) {
    using S = kx_LoginProDataBase;
    // The base address and the request key are deployment settings: content cannot carry them.
    reg.Asset<S>("LoginDataBasePro")
        .Field("OnLoginLoadLevel", &S::OnLoginLoadLevel)
        .Field("CheckGameVersion", &S::CheckGameVersion)
        .Field("AutomaticallyLoadScene", &S::AutomaticallyLoadScene)
        .Field("DetectBan", &S::DetectBan)
        .Field("RequiredEmailVerification", &S::RequiredEmailVerification)
        .Field("CanRegisterSameEmail", &S::CanRegisterSameEmail)
        .Field("BanComprobationInMid", &S::BanComprobationInMid)
        .Field("PlayerCanChangeNick", &S::PlayerCanChangeNick)
        .Field("ForceLoginScene", &S::ForceLoginScene)
        .Field("MinPasswordLenght", &S::MinPasswordLenght)
        .Field("CheckBanEach", &S::CheckBanEach)
        .Field("FilterUserNames", &S::FilterUserNames)
        .Field("CreateClanPrice", &S::CreateClanPrice)
        .Field("DeleteEmptyClans", &S::DeleteEmptyClans)
        .Field("LoginPhp", &S::LoginPhp)
        .Field("RegisterPhp", &S::RegisterPhp)
        .Field("DataBasePhp", &S::DataBasePhp)
        .Field("RankingPhp", &S::RankingPhp)
        .Field("InitPhp", &S::InitPhp)
        .Field("BanListPhp", &S::BanListPhp)
        .Field("BanPhp", &S::BanPhp)
        .Field("ResetPassword", &S::ResetPassword)
        .Field("ChangePassword", &S::ChangePassword)
        .Field("RequestUser", &S::RequestUser)
        .Field("SupportPhp", &S::SupportPhp)
        .Field("DataBaseCreator", &S::DataBaseCreator)
        .Field("ClanPhp", &S::ClanPhp)
        .Field("ShopPhp", &S::ShopPhp)
        .Field("UserNameFilters", &S::UserNameFilters);

    // Registered without fields: content can name this component but has no values to set on it.
    reg.Component<kx_DataBase>("kx_DataBase");
    // The type name must be registered along with its fields, since content picks a component by
    // that string. "AdminPanelButon" is spelled this way on both sides.
    reg.Component<kx_LoginPro>("kx_LoginPro")
        .Field("Panels", &kx_LoginPro::Panels)
        .Field("LoadingUI", &kx_LoginPro::LoadingUI)
        .Field("DataBaseTemplate", &kx_LoginPro::DataBaseTemplate)
        .Field("TermsAndConditions", &kx_LoginPro::TermsAndConditions)
        .Field("AdminPanelButon", &kx_LoginPro::AdminPanelButon)
        .Field("ClanButton", &kx_LoginPro::ClanButton)
        .Field("OutdatedUI", &kx_LoginPro::OutdatedUI)
        .Field("PanelAnim", &kx_LoginPro::PanelAnim)
        .Field("LogText", &kx_LoginPro::LogText)
        .Field("LoginSuccessText", &kx_LoginPro::LoginSuccessText)
        .Field("FadeAlpha", &kx_LoginPro::FadeAlpha)
        .Field("GuestButton", &kx_LoginPro::GuestButton)
        .Field("AuthorizingUI", &kx_LoginPro::AuthorizingUI);
    // "Deathstatic" has a small s, unlike "KillStatic" and "ScoreStatic" beside it, and content
    // has to match that.
    reg.Component<kx_SignIn>("kx_SignIn")
        .Field("UserNameInput", &kx_SignIn::UserNameInput)
        .Field("PasswordInput", &kx_SignIn::PasswordInput)
        .Field("KillStatic", &kx_SignIn::KillStatic)
        .Field("Deathstatic", &kx_SignIn::Deathstatic)
        .Field("ScoreStatic", &kx_SignIn::ScoreStatic)
        .Field("PlayTimeStatic", &kx_SignIn::PlayTimeStatic)
        .Field("CoinsText", &kx_SignIn::CoinsText)
        .Field("ClanNameText", &kx_SignIn::ClanNameText)
        .Field("RememberToggle", &kx_SignIn::RememberToggle)
        .Field("Login", &kx_SignIn::Login);
    // The "Login" key recurs in several components here. Each one is bound to its own class's
    // member, so setting it on one component does not set it on another.
    reg.Component<kx_BanSystem>("kx_BanSystem")
        .Field("CheckingBanUI", &kx_BanSystem::CheckingBanUI)
        .Field("BannedUI", &kx_BanSystem::BannedUI)
        .Field("BannedText", &kx_BanSystem::BannedText)
        .Field("Login", &kx_BanSystem::Login);
    // "MaxNameLenght" is set per component in content, apart from the limits held in the
    // "LoginDataBasePro" asset.
    reg.Component<kx_SignUp>("kx_SignUp")
        .Field("MaxNameLenght", &kx_SignUp::MaxNameLenght)
        .Field("UserNameInput", &kx_SignUp::UserNameInput)
        .Field("NickNameInput", &kx_SignUp::NickNameInput)
        .Field("EmailInput", &kx_SignUp::EmailInput)
        .Field("PasswordInput", &kx_SignUp::PasswordInput)
        .Field("RePasswordInput", &kx_SignUp::RePasswordInput)
        .Field("Login", &kx_SignUp::Login);
    // The current password has its own field here, where kx_ResetPassword has a user name, an
    // email and a key instead.
    reg.Component<kx_ChangePassword>("kx_ChangePassword")
        .Field("CurrentPassInput", &kx_ChangePassword::CurrentPassInput)
        .Field("NewPassInput", &kx_ChangePassword::NewPassInput)
        .Field("ReNewPassInput", &kx_ChangePassword::ReNewPassInput)
        .Field("Login", &kx_ChangePassword::Login);
    // Shares "NewPassInput" and "ReNewPassInput" with kx_ChangePassword by name only, so renaming
    // a key in one leaves the other's content valid.
    reg.Component<kx_ResetPassword>("kx_ResetPassword")
        .Field("UsernameInput", &kx_ResetPassword::UsernameInput)
        .Field("EmailInput", &kx_ResetPassword::EmailInput)
        .Field("KeyInput", &kx_ResetPassword::KeyInput)
        .Field("NewPassInput", &kx_ResetPassword::NewPassInput)
        .Field("ReNewPassInput", &kx_ResetPassword::ReNewPassInput)
        .Field("Login", &kx_ResetPassword::Login);
    // Has no content fields either, so an entry for it needs only the type name.
    reg.Component<Googlesignin>("Googlesignin");
    // With both values coming from content, buttons of this one type can differ by data alone.
    reg.Component<kx_AccountButton>("kx_AccountButton")
        .Field("Action", &kx_AccountButton::Action)
        .Field("Argument", &kx_AccountButton::Argument);
}
