#pragma once
// One body in the scene (a remote player's or a bot's), as the game manager's registry keeps it.
// The handles are weak: once the body is destroyed they read as none.
#include <string>

#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/NetworkView.h"

struct SceneActors {
    std::string Name;  // the body's object name: a player's nickname or a bot's name
    eng::Ref<eng::Transform> Actor;
    eng::Ref<net::NetworkView> ActorView;
    bool isRealPlayer = true;
    bool isAlive = false;
};
