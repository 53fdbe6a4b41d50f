#pragma once
// Binds a button of the lobby scene to an operation of the lobby, by name, when it wakes: content
// cannot hold a function, so the scene names the action ("AutoMatch", "ChangeWindow" with an
// argument...) and one table turns it into the call.
#include <string>

#include "platform/engine/Component.h"

class kx_LobbyButton : public eng::Behaviour {
public:
    std::string Action;
    int Argument = 0;

    void Awake() override;
    void Run();
    static bool IsKnownAction(const std::string& action);
};
