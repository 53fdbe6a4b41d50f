#pragma once
// The idle watchdog of the map scene: a player who gives no input for AFKTimeLimit seconds sees a
// countdown for the last ten, then leaves the room with the idle flag set for the lobby's notice.
#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Math.h"

class kx_AFK : public kx_GameBehaviour {
public:
    float lastInput = 0;
    eng::Vector3 oldMousePosition{};
    bool Leaving = false;
    bool Watching = false;
    float AFKTimeLimit = 60;

    void Awake() override;
    void OnUpdate() override;
};

// Leaves the match: leaves the room, or loads the main menu when not connected.
void LeaveTheMatch();
