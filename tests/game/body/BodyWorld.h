#pragma once
// One peer on a shipped map, as the game runs it (full registry, the map from the build list),
// with a scripted input driver and a player body placed where a test wants it.
#include <filesystem>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/input/ScriptedInputDriver.h"

class kx_FirstPersonController;

namespace kxtest {

class BodyWorld {
public:
    explicit BodyWorld(const std::string& scene = "Harbor", bool mobile = false);
    ~BodyWorld();

    eng::World& World() { return *m_world; }
    eng::ScriptedInputDriver& Script() { return *m_script; }
    // A body from `templateName`, not networked, at `position` looking along `yaw` degrees.
    eng::GameObject& Spawn(eng::Vector3 position, float yaw = 0,
                           const std::string& templateName = "Player_DeltaRifleman");
    kx_FirstPersonController& Controller();
    eng::GameObject& Body() { return *m_body; }

    void Step(int frames = 1);
    void Seconds(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5)); }
    uint64_t Frame() const;

    static constexpr double kDt = 1.0 / 64.0;

private:
    std::filesystem::path m_dataDir;
    std::unique_ptr<eng::World> m_world;
    eng::ScriptedInputDriver* m_script = nullptr;
    eng::GameObject* m_body = nullptr;
};

}  // namespace kxtest
