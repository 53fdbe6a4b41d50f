/*
 * Turns a button's action name into a call on the match singletons. Awake checks the name and
 * subscribes Run to the click; Run looks the name up again in the table behind Actions and passes
 * Argument to the entry found. The entries share no state of their own: they fetch the menu,
 * interface or database instance when they run and skip whichever one is null.
 */
#include "game/match/kx_MatchButton.h"

#include <functional>
#include <map>

#include "game/account/kx_DataBase.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_GameFinish.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "game/match/kx_RoomMenu.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"

namespace {

using Action = std::function<void(int)>;

// The table is built on the first call and shared by all buttons. The int is read by each entry in
// its own way, as a team id or an on/off flag, or is ignored.
const std::map<std::string, Action, std::less<>>& Actions() {
    static const std::map<std::string, Action, std::less<>> table = {
        {"JoinTeam",
         [](int id) {
             kx_RoomMenu* menu = kx_RoomMenu::Instance();
             if (menu) menu->JoinTeam(id);
             if (auto* ui = kx_UIReferences::Instance()) {
                 ui->JoinTeam(id);
                 // A first join is not counted as a change: the counter rises only when Joined is
                 // already set.
                 if (kx_GameManager::Class().Joined) ui->ChangeTeamTimes++;
             }
         }},
        {"AutoTeam",
         [](int) {
             if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) menu->AutoTeam();
         }},
        {"Suicide",
         [](int) {
             if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) menu->Suicide();
             if (auto* ui = kx_UIReferences::Instance()) ui->ShowMenu(false);
         }},
        // Spectator mode on (1) or off (0): the free camera in place of a body.
        {"Spectate",
         [](int on) {
             if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) menu->OnSpectator(on != 0);
             if (auto* ui = kx_UIReferences::Instance()) {
                 ui->isSpectating = on != 0;
                 if (ui->TeamButtons) ui->TeamButtons->SetActive(on == 0);
             }
         }},
        {"ShowMenu",
         [](int show) {
             if (auto* ui = kx_UIReferences::Instance()) ui->ShowMenu(show != 0);
         }},
        // The next spawn reopens the character choice; the team buttons come back.
        {"ChangeTeam",
         [](int) {
             kx_RoomMenu* menu = kx_RoomMenu::Instance();
             // Checked before anything is touched, so a refused change leaves the selector flag
             // and the menu as they were.
             if (!menu || !menu->CanOfferChangeTeam()) return;
             if (kx_PlayerSelector* selector = kx_PlayerSelector::Instance()) selector->isChangeOfTeam = true;
             if (auto* ui = kx_UIReferences::Instance()) {
                 ui->ShowMenu(false);
                 if (ui->TeamButtons) ui->TeamButtons->SetActive(true);
             }
         }},
        // The leave confirmation: the round so far is saved, then the room is left.
        {"Leave",
         [](int) {
             // The figures come from the local player's properties, so they are saved before the
             // room is left. Without a database the room is left all the same.
             if (kx_DataBase* db = kx_DataBase::Instance()) {
                 const net::Player* me = net::Network::LocalPlayer();
                 db->SaveData(PlayerProperties::GetPlayerScore(me), PlayerProperties::GetKills(me),
                              PlayerProperties::GetDeaths(me));
                 db->StopAndSaveTime();
             }
             net::Network::LeaveRoom();
         }},
        {"GoToLobby",
         [](int) {
             if (kx_GameFinish* finish = kx_GameFinish::Instance()) finish->GoToLobby();
         }},
    };
    return table;
}

}  // namespace

bool kx_MatchButton::IsKnownAction(const std::string& action) {
    return Actions().count(action) > 0;
}

void kx_MatchButton::Awake() {
    // A button with an unknown name gets no click handler and stays inert; the log entry shows
    // which name was wrong.
    if (!IsKnownAction(Action)) {
        core::LogError("Unknown match button action '" + Action + "'");
        return;
    }
    if (auto* button = gameObject().GetComponent<eng::Button>())
        button->onClick.Subscribe(this, [this] { Run(); });
}

void kx_MatchButton::Run() {
    auto it = Actions().find(Action);
    // Run can also be called directly, without the check in Awake, so an unknown name does nothing
    // here.
    if (it != Actions().end()) it->second(Argument);
}
