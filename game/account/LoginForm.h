#pragma once
// What the forms of the sign-in screen share: finding the screen's controller and showing a
// message on its message line.
#include <string>

#include "platform/engine/Ref.h"

class kx_LoginPro;

namespace loginform {

// The cached controller, looked up in the scene when the reference is empty.
kx_LoginPro* Find(eng::Ref<kx_LoginPro>& login);
// Shows text on the message line; with log, also writes logLine (or the text) to the log.
void Show(kx_LoginPro* login, const std::string& text, bool log = false, const std::string& logLine = {});

}  // namespace loginform
