#pragma once
// The name tag above a body: the owner's nickname, shown or hidden by the body synchroniser.
#include <string>

#include "platform/engine/Component.h"

class kx_DrawName : public eng::Behaviour {
public:
    std::string Text;
    bool Shown = false;

    void SetName(const std::string& name) { Text = name; }
    void Show(bool shown) { Shown = shown; }
};
