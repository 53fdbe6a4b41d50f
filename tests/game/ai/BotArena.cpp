/*
 * Builds an offline world for bot tests, steps it on request and takes it down again. The
 * constructor makes the world and its scope, sets up physics, navigation and the offline network,
 * then connects and creates the room, and loads the scene last. The scene's load function builds
 * the compiled template and then fills in the bot objects it lacks. After that, tests reach the
 * bots through the manager and advance time with Step.
 */
#include "tests/game/ai/BotArena.h"

#include <unistd.h>

#include "apps/kx/GameContent.h"
#include "game/ai/kx_AICovertPointManager.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/core/kx_UpdateManager.h"
#include "game/match/PropertiesKeys.h"
#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavWorld.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkSystem.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/PhysicsWorld.h"

namespace kxtest {

namespace {

// Cover points around the test arena's walls, as a map authors them.
const eng::Vector3 kArenaCovers[] = {{-6, 0, 18}, {6, 0, 18},  {-14, 0, 0},
                                     {14, 0, 0},  {0, 0, -14}, {-25, 0, 20}};
const eng::Vector3 kArenaSpawns[] = {{-30, 0, -30}, {30, 0, -30}, {-30, 0, 5}, {30, 0, 5}};

}  // namespace

// Each group is added only if its singleton is absent, so a scene that brings its own manager or
// cover points keeps them and gets none of the arena's.
void AddMissingBotObjects(eng::World& world) {
    eng::World::ConstructionScope build(world);
    if (!kx_UpdateManager::instance()) world.CreateGameObject("GameLoop").AddComponent<kx_UpdateManager>();
    if (!kx_AICovertPointManager::Instance()) {
        eng::GameObject& covers = world.CreateGameObject("CoverPoints");
        covers.AddComponent<kx_AICovertPointManager>();
        int i = 0;
        for (eng::Vector3 p : kArenaCovers) {
            eng::GameObject& c = world.CreateGameObject("Cover" + std::to_string(++i));
            c.transform().SetParent(&covers.transform());
            c.transform().SetPosition(p);
            // The name has already advanced i, so counting starts at 1: Cover2, Cover4 and Cover6
            // are crouching points, the odd ones standing.
            c.AddComponent<kx_AICoverPoint>().Crouch = i % 2 == 0;
        }
    }
    if (!kx_AIMananger::Instance()) {
        eng::GameObject& m = world.CreateGameObject("AIManager");
        m.AddComponent<net::NetworkView>().viewID = 600;
        auto& manager = m.AddComponent<kx_AIMananger>();
        for (eng::Vector3 p : kArenaSpawns) {
            eng::GameObject& s = world.CreateGameObject("Spawn");
            s.transform().SetPosition(p);
            // The manager is given the transform, not a copy of the coordinates, so the spawn
            // objects have to stay in the world.
            manager.SpawnPoints.emplace_back(&s.transform());
        }
    }
}

BotArena::BotArena(BotArenaOptions options) : m_options(std::move(options)) {
    // Within one process only the name and seed tell arenas apart. Two alive together need to
    // differ in one of them, because the constructor empties the directory it is about to use.
    m_dataDir = std::filesystem::temp_directory_path() /
                ("kx-bots-" + m_options.name + "-" + std::to_string(m_options.seed) + "-" +
                 std::to_string(::getpid()));  // tests of one arena run at once
    std::error_code ec;
    // Process IDs are reused, so an earlier run may have left files here. With the error code, a
    // failed removal does not throw.
    std::filesystem::remove_all(m_dataDir, ec);
    eng::WorldOptions wo;
    wo.name = "bots";
    wo.seed = m_options.seed;
    wo.registry = kxapp::MakeGameRegistry();
    wo.contentRoot = KX_SOURCE_DIR "/content";
    wo.dataDir = m_dataDir;
    wo.echoToConsole = false;
    m_world = std::make_unique<eng::World>(wo);
    m_scope = std::make_unique<eng::WorldScope>(*m_world);
    m_log = &m_world->CaptureLog();
    phys::PhysicsWorld::Of(*m_world);
    nav::NavWorld::Of(*m_world);
    net::NetworkSystem::InstallOffline(*m_world);
    net::Network::SetOfflineMode(true);
    // Connecting takes effect while the world steps, so it is polled for up to ten steps; creating
    // the room below is waited for in the same way.
    for (int i = 0; i < 10 && !net::Network::IsConnected(); ++i) m_world->Step(m_options.dt);
    net::RoomOptions room;
    // The room stores the limit in eight bits, so the option has to stay within 0 to 255; 256
    // would become 0.
    room.maxPlayers = static_cast<uint8_t>(m_options.maxPlayers);
    // Mode and bot flag go into the room before the scene is loaded, so objects started by the
    // scene can already read them.
    room.customProperties.Set(PropertiesKeys::GameModeKey, net::Value(std::string(ToString(m_options.mode))));
    room.customProperties.Set(PropertiesKeys::WithBots, net::Value(m_options.withBots));
    net::Network::CreateRoom("arena", room);
    for (int i = 0; i < 10 && !net::Network::InRoom(); ++i) m_world->Step(m_options.dt);

    auto source = std::make_shared<eng::FunctionSceneSource>();
    std::string scene = m_options.scene;
    // The name is captured by copy because the source keeps this function after the constructor's
    // local string is gone. Missing objects are added only after the template is built; earlier,
    // the singletons it brings would not be found and would be doubled.
    source->Add(scene, [scene](eng::World& w, std::string& error) {
        auto proto = eng::content::TemplatesOf(w).CompileScene(scene, error);
        if (!proto) return false;
        std::vector<eng::GameObject*> roots;
        if (!eng::content::BuildPrototype(w, *proto, nullptr, roots, error)) return false;
        AddMissingBotObjects(w);
        return true;
    });
    m_world->SetSceneSource(source);
    m_world->LoadSceneNow(scene);
}

BotArena::~BotArena() {
    // The scope refers to the world, so it ends first; the directory goes last, once the world no
    // longer uses it.
    m_scope.reset();
    m_world.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dataDir, ec);
}

kx_AIMananger* BotArena::Manager() {
    return kx_AIMananger::Instance();
}

// Empty references are skipped, so an index here may differ from the one in AllBots. Without a
// manager the list is empty. The pointers do not keep the bots alive, so fetch them again after
// steps that may destroy one.
std::vector<kx_AIShooterAgent*> BotArena::Bots() {
    std::vector<kx_AIShooterAgent*> out;
    if (kx_AIMananger* m = Manager())
        for (auto& r : m->AllBots)
            if (r) out.push_back(r.Get());
    return out;
}

// Every frame advances by the same dt, whatever the real time: with a dt of 0.02, 50 frames make
// one second.
void BotArena::Step(int frames) {
    for (int i = 0; i < frames; ++i) m_world->Step(m_options.dt);
}

}  // namespace kxtest
