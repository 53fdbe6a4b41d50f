/*
 * Samples the ping on a repeating timer and keeps at most one removal pending while it stays too
 * high.
 */
#include "game/lobby/kx_PingWatchdog.h"

#include "game/hud/kx_UIReferences.h"
#include "game/lobby/kx_AFK.h"
#include "game/lobby/kx_NetworkGame.h"
#include "game/match/PropertiesKeys.h"
#include "platform/engine/GameObject.h"
#include "platform/net/engine/Network.h"

namespace {

void ShowPingUI(bool show) {
    kx_UIReferences* hud = kx_UIReferences::Instance();
    if (eng::GameObject* icon = hud ? hud->PingUI.Get() : nullptr) icon->SetActive(show);
}

}  // namespace

void kx_PingWatchdog::OnEnable() {
    // A room without the property gives 0, and then no check is ever scheduled.
    if (const net::CurrentRoom* room = net::Network::Room())
        MaxRoomPing = room->properties.GetInt(PropertiesKeys::MaxPing).value_or(0);
    if (MaxRoomPing > 0) InvokeRepeating("CheckPing", CheckEvery, CheckEvery, [this] { CheckPing(); });
}

void kx_PingWatchdog::OnDisable() {
    CancelInvoke();
}

void kx_PingWatchdog::CheckPing() {
    // A ping equal to the limit is already too high: with a limit of 200, 199 clears the warning
    // and 200 raises it.
    if (net::Network::Ping() < MaxRoomPing) {
        ShowPingUI(false);
        if (IsInvoking("StartPingKick")) {
            CancelInvoke("StartPingKick");
            startKickingByPing = false;
        }
        return;
    }
    ShowPingUI(true);
    // A pending removal keeps its first deadline. With the default times, a high ping at 5 s sets
    // the removal for 16 s, and the checks at 10 s and 15 s can still cancel it.
    if (!IsInvoking("StartPingKick")) {
        Invoke("StartPingKick", KickAfter, [this] { StartPingKick(); });
        startKickingByPing = true;
    }
}

void kx_PingWatchdog::StartPingKick() {
    if (kx_NetworkGame* game = kx_NetworkGame::Instance()) game->hasPingKick = true;
    if (net::Network::InRoom()) net::Network::LeaveRoom();
}
