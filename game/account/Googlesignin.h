#pragma once
// A stand-alone platform sign-in button behaviour, apart from the sign-in screen's own flow.
#include "platform/engine/Component.h"

class Googlesignin : public eng::Behaviour {
public:
    void Awake() override;
    void Sign();
    void OnApplicationQuit() override;
};
