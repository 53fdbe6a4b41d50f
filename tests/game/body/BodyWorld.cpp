/*
 * Builds one world with the game's registry and content, puts it in an offline room and loads a
 * map, so a test can drive a body with scripted input. The constructor's order matters: the
 * systems and the input driver are installed first, then the offline network connects, the room is
 * made with its mode and time, and only then is the map loaded. Spawn must come before Controller
 * or Body, which refer to the body it made last. Time moves only when a test steps the world.
 */
#include "tests/game/body/BodyWorld.h"

#include <gtest/gtest.h>

#include "apps/kx/GameContent.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/core/kx_UpdateManager.h"
#include "game/match/PropertiesKeys.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Time.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/nav/NavWorld.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkSystem.h"
#include "platform/physics/PhysicsWorld.h"

namespace kxtest {

BodyWorld::BodyWorld(const std::string& scene, bool mobile) {
    static int counter = 0;
    // The process id keeps parallel test runs apart and the counter keeps worlds within one run
    // apart: the second world of process 4242 gets kx-body-4242-1.
    m_dataDir = std::filesystem::temp_directory_path() /
                ("kx-body-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    eng::WorldOptions options;
    options.name = "body";
    options.contentRoot = KX_SOURCE_DIR "/content";
    options.registry = kxapp::MakeGameRegistry();
    options.dataDir = m_dataDir;
    options.isMobile = mobile;
    options.echoToConsole = false;
    m_world = std::make_unique<eng::World>(options);
    // Makes this world the one the static calls below act on. It ends with the constructor, so
    // Spawn opens a scope of its own.
    eng::WorldScope scope(*m_world);
    m_world->CaptureLog();
    m_world->SetSceneSource(std::make_shared<eng::ContentSceneSource>(*m_world));
    phys::PhysicsWorld::Of(*m_world);
    nav::NavWorld::Of(*m_world);
    eng::InstallUi(*m_world);
    eng::InstallPresentation(*m_world);
    auto script = std::make_unique<eng::ScriptedInputDriver>();
    m_script = script.get();
    eng::Input::Of(*m_world).SetDriver(std::move(script));
    // Offline, as a player alone on a map: the match objects run in a room of this peer's own.
    net::NetworkSystem::InstallOffline(*m_world);
    net::Network::SetOfflineMode(true);
    // Connecting takes effect during steps, so the world is stepped until it is connected, ten
    // times at most. The room below is awaited in the same way.
    for (int i = 0; i < 10 && !net::Network::IsConnected(); ++i) m_world->Step(kDt);
    net::RoomOptions room;
    room.customProperties.Set(PropertiesKeys::GameModeKey, net::Value("TDM"));
    room.customProperties.Set(PropertiesKeys::TimeRoom, net::Value(int32_t{900}));
    net::Network::CreateRoom("training", room);
    for (int i = 0; i < 10 && !net::Network::InRoom(); ++i) m_world->Step(kDt);
    EXPECT_TRUE(net::Network::InRoom());
    EXPECT_TRUE(m_world->LoadSceneNow(scene));
    // Added only when the map brings none, so there are not two.
    if (!m_world->FindObjectOfType<kx_UpdateManager>())
        m_world->CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
    eng::Cursor::SetLockState(eng::CursorLockMode::Locked);
}

BodyWorld::~BodyWorld() {
    // The world goes first, while its data directory still exists. Removal reports through an
    // error code, because an exception leaving a destructor would end the test program.
    m_world.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dataDir, ec);
}

eng::GameObject& BodyWorld::Spawn(eng::Vector3 position, float yaw, const std::string& templateName) {
    eng::WorldScope scope(*m_world);
    m_body = net::Network::Instantiate(templateName, position, eng::Quaternion::Euler(0, yaw, 0));
    if (!m_body) {
        std::string lines;
        // The log has been captured since the constructor, so the failure message can show the
        // warnings that explain why the template did not load.
        for (const std::string& line : m_world->CaptureLog().Texts(core::LogLevel::Warning))
            lines += line + "\n";
        ADD_FAILURE() << "template " << templateName << " did not load:\n" << lines;
    }
    return *m_body;
}

kx_FirstPersonController& BodyWorld::Controller() {
    return *m_body->GetComponent<kx_FirstPersonController>();
}

void BodyWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) m_world->Step(kDt);
}

// Tests schedule input at Frame() + 1, the first frame that the next Step will run.
uint64_t BodyWorld::Frame() const {
    return m_world->Time().frameCount;
}

}  // namespace kxtest
