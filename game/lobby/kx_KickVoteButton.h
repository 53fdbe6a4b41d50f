#pragma once
// The scoreboard pop-up's buttons: ask for a vote on the pop-up's player, or close the pop-up.
#include "platform/engine/Component.h"

class kx_KickVoteButton : public eng::Behaviour {
public:
    bool Close = false;

    void Awake() override;
    void Run();
};
