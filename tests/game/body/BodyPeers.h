#pragma once
// Several peers in a room on a shipped map, as players reach it: the room made from the lobby's
// form, the map loaded, a body given through the team buttons and the character choice. Each peer
// has a scripted input driver; a test may also give a peer its own driver (the autopilot).
#include <map>
#include <memory>
#include <string>

#include "game/core/GameTypes.h"
#include "game/match/PeerHost.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/input/ScriptedInputDriver.h"

class kx_FirstPersonController;

namespace kxtest {

struct BodyPeersOptions {
    int peers = 2;
    int present = -1;  // peers in the room from the start (-1: all); the others come in with Enter
    std::string map = "Harbor";
    GameMode mode = GameMode::TDM;
    bool friendlyFire = false;
    net::LinkSettings link{0.02, 0, 0};
    uint64_t seed = 1;
    bool mobile = false;
};

class BodyPeers {
public:
    explicit BodyPeers(BodyPeersOptions options = {});

    // Peer `peer` comes into the room and loads the map.
    bool Enter(int peer);
    // Peer `peer` joins a team (1 Delta, 2 Recon, other: the free-for-all button) and takes the
    // first character offered; its body, or nullptr when none came.
    eng::GameObject* Join(int peer, int teamButton);
    // The peer gives up its body as a player does (pause menu, suicide, once spawn protection is
    // over) and waits for the respawn; the new body, or nullptr.
    eng::GameObject* Respawn(int peer);
    // Moves the peer's own body there (a respawn at a chosen place).
    void Place(int peer, eng::Vector3 position, float yaw);
    // The peer's own body (the game manager's), or nullptr.
    eng::GameObject* Body(int peer);
    kx_FirstPersonController* Controller(int peer);
    // The copy on peer `on` of peer `owner`'s body.
    eng::GameObject* Copy(int on, int owner);

    eng::ScriptedInputDriver& Script(int peer) { return *m_scripts.at(peer); }
    uint64_t Frame(int peer) { return host.World(peer).Time().frameCount; }
    void Seconds(double s) { host.Step(static_cast<int>(s / host.Options().dt + 0.5)); }

    PeerHost host;

private:
    std::map<int, eng::ScriptedInputDriver*> m_scripts;
    BodyPeersOptions m_options;
};

}  // namespace kxtest
