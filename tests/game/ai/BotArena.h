#pragma once
// One peer alone with its bots: the full game registry on the shipped content, offline room
// service (this peer is the master), physics and navigation, a map loaded as the game loads it.
// Scenes without the bot objects (the physics test arena) get them added in code.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/engine/World.h"

class kx_AIMananger;
class kx_AIShooterAgent;

namespace kxtest {

struct BotArenaOptions {
    std::string scene = "TestArena";
    GameMode mode = GameMode::TDM;
    int maxPlayers = 8;
    bool withBots = true;
    uint64_t seed = 1;
    double dt = 1.0 / 64;
    std::string name = "arena";  // names the world's throw-away data directory
};

// Adds what a scene lacks for bots to run: the dispatcher, and in scenes made for other tests, cover
// points, a bot manager and spawn places.
void AddMissingBotObjects(eng::World& world);

class BotArena {
public:
    explicit BotArena(BotArenaOptions options = {});
    ~BotArena();

    eng::World& World() { return *m_world; }
    kx_AIMananger* Manager();
    // The living bots of the scene, in creation order.
    std::vector<kx_AIShooterAgent*> Bots();
    void Step(int frames = 1);
    void Seconds(double s) { Step(static_cast<int>(s / m_options.dt + 0.5)); }
    core::CaptureLogSink& Log() { return *m_log; }
    const BotArenaOptions& Options() const { return m_options; }

private:
    BotArenaOptions m_options;
    std::filesystem::path m_dataDir;
    std::unique_ptr<eng::World> m_world;
    std::unique_ptr<eng::WorldScope> m_scope;
    core::CaptureLogSink* m_log = nullptr;
};

}  // namespace kxtest
