#pragma once
// Binds a button of the sign-in scene to an operation of the screen, by name, when it wakes:
// content cannot hold a function, so the scene names the action ("SignIn", "ChangePanel" with an
// argument...) and this table turns it into the call.
#include <string>

#include "platform/engine/Component.h"

class kx_AccountButton : public eng::Behaviour {
public:
    std::string Action;
    int Argument = 0;

    void Awake() override;
    // Runs the action now (what a click does).
    void Run();
    static bool IsKnownAction(const std::string& action);
};
