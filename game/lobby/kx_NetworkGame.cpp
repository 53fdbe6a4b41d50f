/*
 * Carries out a removal in two halves: KickPlayer raises the event on the master's side, and
 * OnEvent on the target's side records it and leaves the room. The object outlives scene loads.
 */
#include "game/lobby/kx_NetworkGame.h"

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/net/engine/Network.h"

kx_NetworkGame* kx_NetworkGame::Instance() {
    return eng::World::Current().FindObjectOfType<kx_NetworkGame>(true);
}

void kx_NetworkGame::Awake() {
    eng::World::Current().DontDestroyOnLoad(gameObject());
}

bool kx_NetworkGame::KickPlayer(int32_t actor) {
    if (!net::Network::IsMasterClient()) {
        eng::Debug::LogWarning("Only the master client can remove a player.");
        return false;
    }
    // Refuses the master itself and actors that are not in the room.
    if (actor == net::Network::LocalActor() || !net::Network::FindPlayer(actor)) return false;
    return net::Network::RaiseEvent(KickEventCode, net::Value(), net::EventReceivers::Others, {actor});
}

void kx_NetworkGame::OnEvent(const net::CustomEvent& event) {
    if (event.code != KickEventCode) return;
    // Anyone can raise an event; only the master's removal is obeyed.
    const net::Player* master = net::Network::MasterClient();
    if (!master || event.sender != master->actor) {
        eng::Debug::LogWarning("A removal request that did not come from the master client was ignored.");
        return;
    }
    if (!net::Network::InRoom()) return;
    // The mark is written and saved before leaving, so it is already stored when the lobby looks
    // for it.
    eng::Prefs::SetInt(KickKey, 1);
    eng::Prefs::Save();
    net::Network::LeaveRoom();
}
