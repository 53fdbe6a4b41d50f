/*
 * Fills a form's controller reference on first use and keeps it for later calls. Both functions
 * accept a scene without a controller: the lookup gives null, and the message is then dropped from
 * the screen but still logged when asked.
 */
#include "game/account/LoginForm.h"

#include "game/account/kx_LoginPro.h"
#include "platform/core/Log.h"

namespace loginform {

kx_LoginPro* Find(eng::Ref<kx_LoginPro>& login) {
    if (!login) login = eng::Ref<kx_LoginPro>(kx_LoginPro::Instance());
    return login.Get();
}

void Show(kx_LoginPro* login, const std::string& text, bool log, const std::string& logLine) {
    if (log) core::LogMessage(logLine.empty() ? text : logLine);
    if (login) login->SetLogText(text);
}

}  // namespace loginform
