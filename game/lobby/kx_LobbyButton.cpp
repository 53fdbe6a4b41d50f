/*
 * Turns a click on a lobby button into a call on the lobby, through a table that pairs action
 * names with small functions. Awake checks the name and subscribes Run to the button's click; Run
 * looks the name up again, finds the lobby and passes it the argument. Adding an action takes one
 * new table row, since the check and the dispatch read the same table.
 */
#include "game/lobby/kx_LobbyButton.h"

#include <utility>

#include "game/lobby/kx_LevelPreview.h"
#include "game/lobby/kx_Lobby.h"
#include "game/lobby/kx_LobbyOptions.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Selectable.h"

namespace {

// Looked up on each click rather than kept, so a button holds no pointer to a lobby that may be
// gone.
kx_Lobby* Lobby() {
    return eng::World::Current().FindObjectOfType<kx_Lobby>(true);
}

using Handler = void (*)(kx_Lobby& lobby, int argument);

// Every action a button of the lobby can have, in one table.
constexpr std::pair<const char*, Handler> kActions[] = {
    {"EnterName", [](kx_Lobby& l, int) { l.EnterName(); }},
    {"EnterStaffPassword", [](kx_Lobby& l, int) { l.EnterStaffPassword(); }},
    {"ChangeWindow", [](kx_Lobby& l, int window) { l.ChangeWindow(window); }},
    {"CreateRoom", [](kx_Lobby& l, int) { l.CreateRoom(); }},
    {"AutoMatch", [](kx_Lobby& l, int) { l.AutoMatch(); }},
    {"EnterPassword", [](kx_Lobby& l, int) { l.OnEnterPassworld(); }},
    {"ClosePassword",
     [](kx_Lobby& l, int) {
         if (eng::GameObject* w = l.EnterPasswordUI.Get()) w->SetActive(false);
         // Cleared even when the password window is not bound, so closing leaves no room name
         // waiting for a password.
         l.checkingRoom.clear();
     }},
    {"CloseNotice", [](kx_Lobby& l, int which) { l.CloseNotice(which); }},
    {"SaveSettings",
     [](kx_Lobby& l, int) {
         if (auto* o = l.Options.Get()) o->Save();
     }},
    {"ResetSettings", [](kx_Lobby& l, int) { l.ResetSettings(); }},
    {"QuitGame", [](kx_Lobby& l, int) { l.QuitGame(); }},
    {"ShowLevels",
     [](kx_Lobby&, int) {
         if (auto* p = eng::World::Current().FindObjectOfType<kx_LevelPreview>(true)) p->ShowList();
     }},
    {"CloseLevels",
     [](kx_Lobby&, int) {
         // The preview and its list are tested separately, as a scene may have the preview without
         // a bound list.
         if (auto* p = eng::World::Current().FindObjectOfType<kx_LevelPreview>(true))
             if (eng::GameObject* list = p->LevelList.Get()) list->SetActive(false);
     }},
    {"CloseLevelBanner",
     [](kx_Lobby& l, int) {
         if (eng::GameObject* banner = l.LevelUIRoot.Get()) banner->SetActive(false);
     }},
};

// Compares text exactly, case included: "AutoMatch" finds its row, "automatch" gives null. The
// first match wins, so a second row with the same name would never run.
Handler HandlerOf(const std::string& action) {
    for (const auto& [name, handler] : kActions)
        if (action == name) return handler;
    return nullptr;
}

}  // namespace

bool kx_LobbyButton::IsKnownAction(const std::string& action) {
    return HandlerOf(action) != nullptr;
}

void kx_LobbyButton::Awake() {
    // A wrong name is reported when the scene wakes, not at the first click, and the button then
    // stays unsubscribed.
    if (!IsKnownAction(Action)) {
        eng::Debug::LogError("Lobby button '" + gameObject().name() + "' names an unknown action '" + Action +
                             "'");
        return;
    }
    eng::Button* button = gameObject().GetComponent<eng::Button>();
    if (!button) {
        eng::Debug::LogError("Lobby button '" + gameObject().name() + "' has no button to click");
        return;
    }
    button->onClick.Subscribe(this, [this] { Run(); });
}

void kx_LobbyButton::Run() {
    Handler handler = HandlerOf(Action);
    kx_Lobby* lobby = Lobby();
    // Run is public and Action can change after Awake, so the name may be unknown here too.
    if (!handler) return;
    if (!lobby) {
        eng::Debug::LogError("Lobby button '" + gameObject().name() + "' found no lobby in the scene");
        return;
    }
    handler(*lobby, Argument);
}
