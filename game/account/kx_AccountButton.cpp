#include "game/account/kx_AccountButton.h"

#include <functional>
#include <utility>

#include "game/account/kx_ChangePassword.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_ResetPassword.h"
#include "game/account/kx_SignIn.h"
#include "game/account/kx_SignUp.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Selectable.h"

namespace {

template <typename T>
T* Find() {
    return eng::World::Current().FindObjectOfType<T>(true);
}

using Handler = void (*)(int argument);

// Every action a button of the sign-in scene can have, in one table.
constexpr std::pair<const char*, Handler> kActions[] = {
    {"SignIn",
     [](int) {
         if (auto* f = Find<kx_SignIn>()) f->SignIn();
     }},
    {"PlayAsGuest",
     [](int) {
         if (auto* l = kx_LoginPro::Instance()) l->PlayAsGuest();
     }},
    {"Continue",
     [](int) {
         if (auto* l = kx_LoginPro::Instance()) l->Continue();
     }},
    {"ChangePanel",
     [](int panel) {
         if (auto* l = kx_LoginPro::Instance()) l->ChangePanel(panel);
     }},
    {"ShowTerms",
     [](int show) {
         if (auto* l = kx_LoginPro::Instance()) l->ShowTerms(show != 0);
     }},
    {"LoadAdminPanel",
     [](int) {
         if (auto* l = kx_LoginPro::Instance()) l->LoadAdminPanel();
     }},
    {"LoadClanMenu",
     [](int) {
         if (auto* l = kx_LoginPro::Instance()) l->LoadClanMenu();
     }},
    {"SignUp",
     [](int) {
         if (auto* f = Find<kx_SignUp>()) f->SignUp();
     }},
    {"OpenChangePassword",
     [](int) {
         if (auto* f = Find<kx_ChangePassword>()) f->Open();
     }},
    {"ChangePassword",
     [](int) {
         if (auto* f = Find<kx_ChangePassword>()) f->ResetPassword();
     }},
    {"SendResetEmail",
     [](int) {
         if (auto* f = Find<kx_ResetPassword>()) f->SendEmail();
     }},
    {"ResetPassword",
     [](int) {
         if (auto* f = Find<kx_ResetPassword>()) f->ChangePassword();
     }},
};

Handler HandlerOf(const std::string& action) {
    for (const auto& [name, handler] : kActions)
        if (action == name) return handler;
    return nullptr;
}

}  // namespace

bool kx_AccountButton::IsKnownAction(const std::string& action) {
    return HandlerOf(action) != nullptr;
}

void kx_AccountButton::Awake() {
    if (!IsKnownAction(Action)) {
        core::LogError("Button '" + gameObject().name() + "' has an unknown action '" + Action + "'");
        return;
    }
    if (auto* button = gameObject().GetComponent<eng::Button>()) {
        eng::Ref<kx_AccountButton> self(this);
        button->onClick.Subscribe(this, [self] {
            if (kx_AccountButton* b = self.Get()) b->Run();
        });
    }
}

void kx_AccountButton::Run() {
    if (Handler handler = HandlerOf(Action)) handler(Argument);
}
