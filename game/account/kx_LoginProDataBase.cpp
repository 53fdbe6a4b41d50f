#include "game/account/kx_LoginProDataBase.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/http/Uri.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string kx_LoginProDataBase::GetUrl(URLType type) const {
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
    const auto index = static_cast<size_t>(static_cast<int>(type));
    const std::string* script = index < std::size(kScripts) ? &(this->*kScripts[index]) : nullptr;
    std::string url = core::Format("{0}{1}.php", PhpHostPath, script ? *script : std::string());
    if (!http::IsWellFormedAbsoluteUri(url))
        core::LogError(
            "URL is not well formed, please check if your php script have the same name and have assign the "
            "host path.");
    return url;
}

bool kx_LoginProDataBase::FilterName(const std::string& userName) const {
    const std::string name = Lower(userName);
    for (const std::string& word : UserNameFilters) {
        // An empty entry in the content list would match every name; it filters nothing.
        if (!word.empty() && name.find(Lower(word)) != std::string::npos) return true;
    }
    return false;
}
