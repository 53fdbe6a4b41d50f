/*
 * Links a button in the scene to an action through its name. On waking, the name is checked
 * against one table and the click is subscribed; on a click, the table entry's handler finds its
 * target in the scene and calls it. Targets are looked up per click, so they need not exist when
 * the button wakes. A new action needs just a table entry, as the name check and the dispatch both
 * read the table.
 */
#include "game/account/kx_AccountButton.h"

#include <functional>
#include <utility>

#include "game/account/kx_ChangePassword.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_ResetPassword.h"
#include "game/account/kx_SignIn.h"
#include "game/account/kx_SignUp.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Selectable.h"

namespace {

template <typename T>
T* Find() {
    return eng::World::Current().FindObjectOfType<T>(true);
}

// A handler runs the action on its target and says whether the scene had one.
using Handler = bool (*)(int argument);

// The target text is used only in the error line; the handler does its own lookup, so the two must
// be kept in agreement.
struct ActionEntry {
    const char* name;
    const char* target;  // what the action needs in the scene, for the error line
    Handler handler;
};

// Taking the method as a template argument gives each action its own plain function, so the table
// can be constexpr and hold simple function pointers. The button's argument is ignored.
template <typename T, void (T::*method)()>
bool OnForm(int) {
    T* form = Find<T>();
    if (form) (form->*method)();
    // Reports only that the form was found. Whether the action itself succeeded is left to the
    // form.
    return form != nullptr;
}

template <void (kx_LoginPro::*method)()>
bool OnScreen(int) {
    kx_LoginPro* screen = kx_LoginPro::Instance();
    if (screen) (screen->*method)();
    return screen != nullptr;
}

// Every action a button of the account screens can have, in one table.
constexpr ActionEntry kActions[] = {
    {"SignIn", "kx_SignIn", OnForm<kx_SignIn, &kx_SignIn::SignIn>},
    {"PlayAsGuest", "kx_LoginPro", OnScreen<&kx_LoginPro::PlayAsGuest>},
    {"Continue", "kx_LoginPro", OnScreen<&kx_LoginPro::Continue>},
    {"ChangePanel", "kx_LoginPro",
     [](int panel) {
         kx_LoginPro* screen = kx_LoginPro::Instance();
         // The button's argument is passed on as the panel number without a range check here.
         if (screen) screen->ChangePanel(panel);
         return screen != nullptr;
     }},
    {"ShowTerms", "kx_LoginPro",
     [](int show) {
         kx_LoginPro* screen = kx_LoginPro::Instance();
         // An argument of 0 hides the terms and any other value shows them.
         if (screen) screen->ShowTerms(show != 0);
         return screen != nullptr;
     }},
    {"LoadAdminPanel", "kx_LoginPro", OnScreen<&kx_LoginPro::LoadAdminPanel>},
    {"LoadClanMenu", "kx_LoginPro", OnScreen<&kx_LoginPro::LoadClanMenu>},
    {"SignUp", "kx_SignUp", OnForm<kx_SignUp, &kx_SignUp::SignUp>},
    {"OpenChangePassword", "kx_ChangePassword", OnForm<kx_ChangePassword, &kx_ChangePassword::Open>},
    {"ChangePassword", "kx_ChangePassword", OnForm<kx_ChangePassword, &kx_ChangePassword::ResetPassword>},
    {"SendResetEmail", "kx_ResetPassword", OnForm<kx_ResetPassword, &kx_ResetPassword::SendEmail>},
    {"ResetPassword", "kx_ResetPassword", OnForm<kx_ResetPassword, &kx_ResetPassword::ChangePassword>},
    // The screens opened from the sign-in screen lead back to it (the first scene of the build).
    {"BackToSignIn", "",
     [](int) {
         kx_DataBaseUtils::LoadLevel(0);
         // This action needs no object in the scene, so it reports true and its empty target name
         // is never printed.
         return true;
     }},
};

// Compares exactly, including case. The pointer refers to the static table and stays valid.
const ActionEntry* ActionOf(const std::string& action) {
    for (const ActionEntry& entry : kActions)
        if (action == entry.name) return &entry;
    return nullptr;
}

}  // namespace

bool kx_AccountButton::IsKnownAction(const std::string& action) {
    return ActionOf(action) != nullptr;
}

void kx_AccountButton::Awake() {
    if (!IsKnownAction(Action)) {
        core::LogError("Button '" + gameObject().name() + "' has an unknown action '" + Action + "'");
        // An unknown action is never subscribed, so clicking that button does nothing beyond this
        // one log line at start.
        return;
    }
    if (auto* button = gameObject().GetComponent<eng::Button>()) {
        // The click handler holds a Ref and tests it on each click instead of using a raw pointer
        // to this component.
        eng::Ref<kx_AccountButton> self(this);
        button->onClick.Subscribe(this, [self] {
            if (kx_AccountButton* b = self.Get()) b->Run();
        });
    }
}

void kx_AccountButton::Run() {
    // Looked up again because Action is a public field and may have changed since Awake.
    const ActionEntry* action = ActionOf(Action);
    // Returns quietly for an unknown name or when the handler found its target. Only a missing
    // target reaches the error, for example "the action 'SignUp' finds no kx_SignUp in the scene".
    if (!action || action->handler(Argument)) return;
    core::LogError(core::Format("Button '{0}': the action '{1}' finds no {2} in the scene",
                                gameObject().name(), Action, action->target));
}
