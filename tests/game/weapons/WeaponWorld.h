#pragma once
// One peer's world with a small weapon catalogue (one weapon per kind, binary-friendly fire
// rates), a body carrying every weapon, the object pool with bullets, and scripted input.
#include <memory>
#include <string>
#include <vector>

#include "game/core/kx_GameData.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/input/ScriptedInputDriver.h"
#include "tests/platform/engine/ContentFixture.h"

namespace kxtest {

// Catalogue ids of the test weapons.
enum TestGun : int {
    kRifle = 0,    // Machinegun, FireRate 0.125
    kShotgun = 1,  // Shotgun, FireRate 0.5
    kSniper = 2,   // Sniper, FireRate 1
    kPistol = 3,   // Pistol, FireRate 0.25
    kBurst = 4,    // Burst, FireRate 0.5
    kGrenade = 5,  // Grenade, FireRate 1
    kKnife = 6,    // Knife, FireRate 0.5, Range 2
    kGunCount = 7,
};

// The catalogue's GameData.json with the given ammunition scheme.
std::string TestGameData(const std::string& ammoType = "Bullets");
std::shared_ptr<eng::ComponentRegistry> WeaponRegistry();

class WeaponWorld : public TempContent {
protected:
    static constexpr double kDt = 1.0 / 64.0;

    void SetUp() override;
    void TearDown() override;
    // (Re)creates the world; content written before is what it reads.
    void MakeWorld(bool withCrosshair = false);

    // A body at `position` facing +Z with every test weapon; its manager starts at once. The
    // loadout comes from the class manager (defaults: rifle, pistol, grenade, knife).
    kx_GunManager& MakeBody(eng::Vector3 position = {});
    eng::GameObject& Box(const std::string& name, eng::Vector3 center, eng::Vector3 size,
                         const std::string& tag = "Untagged");
    kx_Gun& Gun(int id) const;
    eng::Camera& Camera() const;

    void Step(int frames = 1, double dt = kDt);
    void Run(double seconds, double dt = kDt);
    // Presses the left mouse button at the next frame and releases it `frames` later.
    void HoldFire(int frames);
    eng::ScriptedInputDriver& Script() { return *script; }
    uint64_t Bullets() const;  // bullets handed out by the pool

    std::shared_ptr<eng::ComponentRegistry> registry;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::WorldScope> scope;
    core::CaptureLogSink* log = nullptr;
    eng::ScriptedInputDriver* script = nullptr;
    kx_GunManager* manager = nullptr;
};

}  // namespace kxtest
