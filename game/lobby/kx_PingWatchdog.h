#pragma once
// The high-ping watchdog of the map scene: every 5 seconds it compares the round trip with the
// room's "MaxPing"; at or above it shows the warning and schedules the removal in 11 seconds,
// which a later check under the limit cancels. The removal sets the ping flag for the lobby and
// leaves the room. It sits beside the idle watchdog, above the HUD whose warning it shows, since
// the flag belongs to the room-service object.
#include "platform/engine/Component.h"

class kx_PingWatchdog : public eng::Behaviour {
public:
    int MaxRoomPing = 0;  // milliseconds; 0: no limit
    bool startKickingByPing = false;
    double CheckEvery = 5;
    double KickAfter = 11;

    void OnEnable() override;
    void OnDisable() override;
    void CheckPing();
    void StartPingKick();
};
