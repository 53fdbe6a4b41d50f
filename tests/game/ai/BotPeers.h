#pragma once
// Peers on the peer host with the shipped content, each loading Harbor as the game does after
// joining the room (what the room sends waits until the map is there). Peer 0 creates the room with
// bots. Humans join a team with the HUD's button and take the first character of the selector.
#include <set>
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "game/match/PeerHost.h"

class kx_AIMananger;
class kx_AIShooterAgent;

namespace kxtest {

struct BotPeersOptions {
    GameMode mode = GameMode::TDM;
    int maxPlayers = 8;
    uint64_t seed = 3;
    double dt = 1.0 / 64;
};

class BotPeers {
public:
    explicit BotPeers(BotPeersOptions options = {});

    PeerHost& Host() { return m_host; }
    int Add() { return m_host.AddPeer(); }
    // Adds `count` peers and brings each into the room (peer 0 creating it), then lets the room
    // settle for half a second.
    bool Start(int count);
    // Connects, creates (peer 0) or joins the room, and loads the map.
    bool Enter(int i);
    // Team button ("Delta", "Recon", "Free") and the first character; true once the body is there.
    bool SpawnHuman(int i, const std::string& button);

    kx_AIMananger* Manager(int i);
    std::vector<kx_AIShooterAgent*> Bots(int i);
    std::vector<kx_AIShooterAgent*> LivingBots(int i);
    kx_AIShooterAgent* BotNamed(int i, const std::string& name);
    // The statistics as one comparable text, and the names they list.
    std::string Stats(int i);
    std::set<std::string> StatNames(int i);
    void Seconds(double s) { m_host.Step(static_cast<int>(s / m_options.dt + 0.5)); }

private:
    BotPeersOptions m_options;
    PeerHost m_host;
};

}  // namespace kxtest
