#pragma once
// The room-level service object: made by the lobby from its template, it survives every scene
// change. It carries the flags of the removals that the lobby announces on return (idle, high
// ping) and the removal of a player by the master (custom event 101).
#include <cstdint>

#include "game/core/kx_GameBehaviour.h"
#include "platform/net/engine/NetworkCallbacks.h"

class kx_NetworkGame : public kx_GameBehaviour, public net::NetworkCallbacks {
public:
    static constexpr uint8_t KickEventCode = 101;
    static constexpr const char* KickKey = "Kick";  // local setting: 1 after a kick, until noticed

    bool hasPingKick = false;
    bool hasAFKKick = false;

    static kx_NetworkGame* Instance();

    // Asks `actor` to leave: event 101 to that player only. Only the master client may.
    bool KickPlayer(int32_t actor);

    void Awake() override;
    void OnEvent(const net::CustomEvent& event) override;
};
