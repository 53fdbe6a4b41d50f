#include "game/account/kx_LoginProDataBase.h"

#include <algorithm>
#include <cctype>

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
    const std::string* script = nullptr;
    switch (type) {
        case URLType::Login: script = &LoginPhp; break;
        case URLType::Register: script = &RegisterPhp; break;
        case URLType::DataBase: script = &DataBasePhp; break;
        case URLType::Ranking: script = &RankingPhp; break;
        case URLType::Init: script = &InitPhp; break;
        case URLType::BanList: script = &BanListPhp; break;
        case URLType::Ban: script = &BanPhp; break;
        case URLType::ResetPassword: script = &ResetPassword; break;
        case URLType::ChangePassword: script = &ChangePassword; break;
        case URLType::RequestUser: script = &RequestUser; break;
        case URLType::Support: script = &SupportPhp; break;
        case URLType::Creator: script = &DataBaseCreator; break;
        case URLType::Clans: script = &ClanPhp; break;
        case URLType::Shop: script = &ShopPhp; break;
    }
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
