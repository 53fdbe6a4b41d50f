#pragma once
// Binds a button of a map scene's HUD to a match operation, by name: content cannot hold a
// function, so the scene names the action ("JoinTeam" with a team id, "Suicide", "Leave",
// "GoToLobby", ...) and this table turns it into the call.
#include <string>

#include "platform/engine/Component.h"

class kx_MatchButton : public eng::Behaviour {
public:
    std::string Action;
    int Argument = 0;

    void Awake() override;
    // Runs the action now (what a click does).
    void Run();
    static bool IsKnownAction(const std::string& action);
};
