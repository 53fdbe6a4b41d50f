// The sign-in screen's registration and password requests.
#include "game/account/LoginErrorCode.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/PlatformSignIn.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/core/kx_GameData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/World.h"
#include "platform/http/HttpSystem.h"

// The typed form passes false for fromGoogle, so no platform code is sent and the user signs in by
// hand afterwards.
void kx_LoginPro::SinUp(const std::string& user, const std::string& nick, const std::string& pass,
                        const std::string& email) {
    if (!CanRequest()) return;
    StartTask(RegisterProcess(user, nick, pass, email, false), "Register");
}

// Serves the typed form and the platform identity alike. It does not test isRequesting: SinUp asks
// CanRequest first, and PlatformRegisterTask waits for the flag to clear.
eng::Task kx_LoginPro::RegisterProcess(std::string user, std::string nick, std::string pass,
                                       std::string email, bool fromGoogle) {
    kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    if (!data) co_return;
    SetRequesting(true);
    SetLogText("");
    // The name comes before the password, and the server has to join them in that order: "fox" and
    // "pw" with key "k" hash "foxpwk".
    const std::string hash = kx_DataBaseUtils::RequestHash({user, pass}, data->SecretKey);
    kx_GameData* gameData = kx_GameData::Instance();
    // The address is sent only when verification is required and one was given; otherwise the
    // field holds "none".
    const bool useEmail = data->RequiredEmailVerification && !email.empty();
    // "emailVerification" runs opposite to the setting: 0 when verification is required, 1 when it
    // is not.
    http::Form form;
    form.Add("name", user)
        .Add("nick", nick)
        .Add("password", pass)
        .Add("kills", 0)
        .Add("deaths", 0)
        .Add("score", 0)
        .Add("coins", gameData ? gameData->VirtualCoins.InitialCoins : 0)
        .Add("email", useEmail ? email : std::string("none"))
        .Add("multiemail", data->CanRegisterSameEmail)
        .Add("emailVerification", data->RequiredEmailVerification ? 0 : 1)
        .Add("uIP", currentIP)
        .Add("hash", hash);
    if (fromGoogle) form.Add("authcode", PlatformSignInService::Current().GetServerAuthCode());
    auto request = data->Post(URLType::Register, form);
    co_await http::Await(request);
    accountui::SetActive(LoadingUI, false);
    const http::Reply& reply = request->GetReply();
    if (!kx_DataBaseUtils::TransportFailed(reply, true, "Error:")) {
        // The word may stand anywhere in the body. A reply without it goes to ErrorType as an
        // error code.
        if (kx_DataBaseUtils::Contains(reply.body, "success")) {
            ChangePanel(4);
            // The request must be released before the sign-in below starts. In the opposite order
            // this call could clear the flag LoginProcess had set.
            SetRequesting(false);
            // The platform identity signs in again the same way at once.
            if (fromGoogle) StartTask(LoginProcess(user, pass, true), "Login");
            SetLogText("Register success!");
            co_return;
        }
        ErrorType(reply.body, false);
    }
    SetRequesting(false);
}

// A sign-in is needed because the request identifies the account by LocalUserInfo's ID. Unlike the
// refusal for a running request, this one tells the user why.
void kx_LoginPro::ChangePassword(const std::string& pass, const std::string& newpass) {
    if (!CanRequest()) return;
    if (!isLogin) {
        SetLogText("Need login to request a password change.");
        return;
    }
    StartTask(ChangePasswordRequest(pass, newpass), "ChangePassword");
}

eng::Task kx_LoginPro::ChangePasswordRequest(std::string pass, std::string newpass) {
    kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    // Leaves before SetRequesting(true), so the screen is not left locked.
    if (!data || !LocalUserInfo) co_return;
    SetRequesting(true);
    SetLogText("");
    // The same text goes into the form and the hash, so both sides work on identical digits: ID 42
    // is sent as "42" and hashed as "42" followed by the key.
    const std::string id = std::to_string(LocalUserInfo->ID);
    http::Form form;
    form.Add("id", id)
        .Add("password", pass)
        .Add("newpassword", newpass)
        .Add("hash", kx_DataBaseUtils::RequestHash({id}, data->SecretKey));
    // LoginProcess gave the session to the database client. Without a client, the form goes out
    // with no session.
    if (kx_DataBase* db = DataBase.Get()) db->AddSession(form);
    auto request = data->Post(URLType::ChangePassword, form);
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (!kx_DataBaseUtils::TransportFailed(reply, true, "Error: ")) {
        if (kx_DataBaseUtils::Contains(reply.body, "success")) {
            SetLogText("your password has been changed successfully.");
            // Replaced only after the server accepts, so a refused change leaves the old password
            // cached.
            if (kx_DataBase* db = DataBase.Get()) db->CacheAccessToken = newpass;
            ChangePanel(3);
        } else {
            ErrorType(reply.body, false);
        }
    }
    SetRequesting(false);
}

void kx_LoginPro::RequestNewPassword(const std::string& user, const std::string& email) {
    if (!CanRequest()) return;
    StartTask(PasswordRequest(user, email), "PasswordRequest");
}

// First half of the reset, sent as step 1; ResetPasswordCall sends step 2. It works for a
// signed-out user, because name and email identify the account and no session is added.
eng::Task kx_LoginPro::PasswordRequest(std::string user, std::string email) {
    kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    if (!data) co_return;
    SetRequesting(true);
    SetLogText("");
    // Step 1 hashes the email, while step 2 hashes the user name.
    const std::string hash = kx_DataBaseUtils::RequestHash({email}, data->SecretKey);
    // Still sent for servers that expect it; ours makes, mails and checks its own key.
    lastKey = core::Format("ZT-{0}", kx_DataBaseUtils::GenerateKey(8, eng::World::Current().Random()));
    http::Form form;
    form.Add("name", user).Add("email", email).Add("key", lastKey).Add("step", 1).Add("hash", hash);
    auto request = data->Post(URLType::ResetPassword, form);
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    // A transport failure is only logged, so the text on the screen stays empty as cleared above.
    if (!kx_DataBaseUtils::TransportFailed(reply, true, "Error: ")) {
        if (kx_DataBaseUtils::Contains(reply.body, "success")) {
            SetLogText("An email with your reset key has ben send to your email-address");
            // Panel 7 is where the user enters the mailed key, which then reaches ResetPassword.
            ChangePanel(7);
        } else {
            ErrorType(reply.body, false);
        }
    }
    SetRequesting(false);
}

void kx_LoginPro::ResetPassword(const std::string& user, const std::string& pass, const std::string& key) {
    if (!CanRequest()) return;
    StartTask(ResetPasswordCall(user, pass, key), "ResetPassword");
}

// Second half of the reset. The key sent is the one passed in by the caller; lastKey plays no part
// here.
eng::Task kx_LoginPro::ResetPasswordCall(std::string user, std::string pass, std::string key) {
    kx_LoginProDataBase* data = kx_LoginProDataBase::Instance();
    if (!data) co_return;
    SetRequesting(true);
    SetLogText("");
    http::Form form;
    form.Add("name", user)
        .Add("password", pass)
        .Add("step", 2)
        .Add("hash", kx_DataBaseUtils::RequestHash({user}, data->SecretKey))
        .Add("key", key);
    auto request = data->Post(URLType::ResetPassword, form);
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (!kx_DataBaseUtils::TransportFailed(reply, true, "Error: ")) {
        if (kx_DataBaseUtils::Contains(reply.body, "success")) {
            SetLogText("your password has been reset successfully,you can sign in now.");
            // Goes back to the sign-in panel without signing in, so the user has to enter the new
            // password there.
            ChangePanel(0);
        } else {
            // The server decides whether the key is right (it alone knows the mailed key) and
            // answers a wrong or expired one with its code, which shows "Wrong Reset Key.".
            core::LogMessage(reply.body);
            ErrorType(reply.body, false);
        }
    }
    // Reached after a success, a refusal and a transport failure alike, so each outcome frees the
    // screen for the next request.
    SetRequesting(false);
}
