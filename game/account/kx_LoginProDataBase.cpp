/*
 * Supplies the backend address and account switches that the sign-in code works from, one record
 * per world. InstanceShared() loads the record on first use and overlays the deployment values,
 * while SetDeployment() may come before or after that load and reaches the record either way.
 * Post() and Get() both turn a URLType into an address through GetUrl(), and a failed address
 * becomes an already completed request, so their callers handle one kind of result.
 */
#include "game/account/kx_LoginProDataBase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Assets.h"
#include "platform/engine/WorldLocal.h"
#include "platform/http/HttpSystem.h"
#include "platform/http/Uri.h"

namespace {

struct SettingsState {
    // A null record has two meanings, which loadTried tells apart: not asked for yet, or asked for
    // and not found.
    std::shared_ptr<kx_LoginProDataBase> record;
    bool loadTried = false;
    std::optional<AccountDeployment> deployment;
};
const eng::WorldLocal<SettingsState> s_state;

constexpr const char* kAssetName = "LoginDataBasePro";

AccountDeployment FromEnvironment() {
    AccountDeployment d;
    // getenv() returns null for an unset variable, and a std::string must not be assigned from
    // null; the field then stays empty.
    if (const char* host = std::getenv("KX_PHP_HOST_PATH")) d.PhpHostPath = host;
    if (const char* key = std::getenv("KX_SECRET_KEY")) d.SecretKey = key;
    return d;
}

void Apply(kx_LoginProDataBase& record, const AccountDeployment& d) {
    record.PhpHostPath = d.PhpHostPath;
    record.SecretKey = d.SecretKey;
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<std::string> kx_LoginProDataBase::GetUrl(URLType type) const {
    // In URLType order.
    static constexpr std::string kx_LoginProDataBase::*kScripts[] = {
        &kx_LoginProDataBase::LoginPhp,       &kx_LoginProDataBase::RegisterPhp,
        &kx_LoginProDataBase::DataBasePhp,    &kx_LoginProDataBase::RankingPhp,
        &kx_LoginProDataBase::InitPhp,        &kx_LoginProDataBase::BanListPhp,
        &kx_LoginProDataBase::BanPhp,         &kx_LoginProDataBase::ResetPassword,
        &kx_LoginProDataBase::ChangePassword, &kx_LoginProDataBase::RequestUser,
        &kx_LoginProDataBase::SupportPhp,     &kx_LoginProDataBase::DataBaseCreator,
        &kx_LoginProDataBase::ClanPhp,        &kx_LoginProDataBase::ShopPhp,
    };
    // A negative type wraps to a huge size_t, so the single comparison below covers both ends of
    // the table.
    const auto index = static_cast<size_t>(static_cast<int>(type));
    const std::string* script = index < std::size(kScripts) ? &(this->*kScripts[index]) : nullptr;
    std::string url = core::Format("{0}{1}.php", PhpHostPath, script ? *script : std::string());
    if (PhpHostPath.empty() || !http::IsWellFormedAbsoluteUri(PhpHostPath) ||
        !http::IsWellFormedAbsoluteUri(url)) {
        core::LogError(
            "URL is not well formed, please check if your php script have the same name and have assign the "
            "host path.");
        return std::nullopt;
    }
    return url;
}

namespace {

std::shared_ptr<http::Request> NotSent(http::Method method) {
    auto request = std::make_shared<http::Request>(method, std::string());
    http::Reply reply;
    reply.networkError = true;
    reply.error = "Request not sent: the backend address is not well formed";
    request->Complete(std::move(reply));
    return request;
}

}  // namespace

std::shared_ptr<http::Request> kx_LoginProDataBase::Post(URLType type, const http::Form& form) const {
    const std::optional<std::string> url = GetUrl(type);
    return url ? http::Post(*url, form) : NotSent(http::Method::Post);
}

std::shared_ptr<http::Request> kx_LoginProDataBase::Get(URLType type) const {
    const std::optional<std::string> url = GetUrl(type);
    return url ? http::Get(*url) : NotSent(http::Method::Get);
}

// Matches anywhere inside the name, not just whole words: with "bad" in the list, "Sinbad99"
// becomes "sinbad99" and is reported.
bool kx_LoginProDataBase::FilterName(const std::string& userName) const {
    const std::string name = Lower(userName);
    for (const std::string& word : UserNameFilters) {
        // An empty entry in the content list would match every name; it filters nothing.
        if (!word.empty() && name.find(Lower(word)) != std::string::npos) return true;
    }
    return false;
}

std::shared_ptr<kx_LoginProDataBase> kx_LoginProDataBase::InstanceShared() {
    SettingsState& state = s_state.Get();
    if (!state.record && !state.loadTried) {
        state.loadTried = true;  // a missing asset is reported once, then every request does nothing
        state.record = eng::Assets::Load<kx_LoginProDataBase>(kAssetName);
        // Values from SetDeployment() replace the environment as a whole; a field left empty there
        // is not filled from its variable.
        if (state.record) Apply(*state.record, state.deployment ? *state.deployment : FromEnvironment());
        if (state.record && state.record->SecretKey.empty())
            core::LogWarning("The backend's shared request key is not configured; requests will be refused");
    }
    return state.record;
}

kx_LoginProDataBase* kx_LoginProDataBase::Instance() {
    return InstanceShared().get();
}

void kx_LoginProDataBase::SetDeployment(AccountDeployment deployment) {
    SettingsState& state = s_state.Get();
    // The record has to be updated before the next line moves the strings out of the parameter.
    // With no record yet, the stored copy waits for the load in InstanceShared().
    if (state.record) Apply(*state.record, deployment);
    state.deployment = std::move(deployment);
}
