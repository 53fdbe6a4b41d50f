/*
 * Builds a small world in which weapon tests run frame by frame with scripted input. SetUp writes
 * the catalogue, class defaults and bullet template to a temporary content folder; MakeWorld then
 * creates the world from them, and MakeBody adds a player carrying one gun for each catalogue id.
 * That order is required, and the Gun and Camera lookups work only after MakeBody. Input is
 * scheduled for coming frames and takes effect when Step or Run advances the world. MakeWorld may
 * be called again to imitate another run, after which earlier pointers into the world are no
 * longer valid.
 */
#include "tests/game/weapons/WeaponWorld.h"

#include "game/core/CoreComponents.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/core/kx_UpdateManager.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/weapons/WeaponComponents.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/RegisterInput.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/presentation/RegisterPresentation.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RegisterUi.h"
#include "platform/net/engine/NetComponents.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Register.h"

namespace kxtest {

// A weapon's place in AllWeapons is its id, from Rifle 0 to Knife 6, and the class defaults and
// MakeBody's guns rely on it, so add new weapons at the end. The fire rates are sums of powers of
// two, such as 0.125, which floating point holds exactly. The ammo type is pasted in unescaped and
// must not contain quotes.
std::string TestGameData(const std::string& ammoType) {
    return R"({"AmmoType": ")" + ammoType + R"(", "AllWeapons": [
      {"Name": "Rifle", "Type": "Machinegun", "Damage": 20, "FireRate": 0.125, "ReloadTime": 2, "Range": 200},
      {"Name": "Shotgun", "Type": "Shotgun", "Damage": 10, "FireRate": 0.5, "ReloadTime": 2, "Range": 30},
      {"Name": "Sniper", "Type": "Sniper", "Damage": 90, "FireRate": 1, "ReloadTime": 2, "Range": 500},
      {"Name": "Pistol", "Type": "Pistol", "Damage": 15, "FireRate": 0.25, "ReloadTime": 1, "Range": 60},
      {"Name": "Burst", "Type": "Burst", "Damage": 25, "FireRate": 0.5, "ReloadTime": 2, "Range": 150},
      {"Name": "Grenade", "Type": "Grenade", "Damage": 100, "FireRate": 1, "ReloadTime": 1, "Range": 30},
      {"Name": "Knife", "Type": "Knife", "Damage": 50, "FireRate": 0.5, "ReloadTime": 0, "Range": 2}
    ]})";
}

// Component types named in JSON templates, such as kx_Bullet, are looked up by name, so each group
// that a test world uses has to be registered here.
std::shared_ptr<eng::ComponentRegistry> WeaponRegistry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    phys::RegisterPhysicsComponents(*reg);
    RegisterCoreComponents(*reg);
    eng::RegisterInputComponents(*reg);
    eng::RegisterPresentationComponents(*reg);
    eng::RegisterUiComponents(*reg);
    net::RegisterNetComponents(*reg);
    RegisterWeaponComponents(*reg);
    return reg;
}

// The base class comes first because Write needs its folder. No world is made yet, which lets a
// test change content or settings before calling MakeWorld.
void WeaponWorld::SetUp() {
    TempContent::SetUp();
    Write("assets/GameData.json", TestGameData());
    Write("assets/ClassManager.json", R"({
      "DefaulPrimaryAssault": 0, "DefaulSecundaryAssault": 3, "DefaulKnifeAssault": 6, "DefaulGrenadeAssault": 5,
      "DefaulPrimaryEnginner": 1, "DefaulSecundaryEnginner": 3, "DefaulKnifeEnginner": 6, "DefaulGrenadeEnginner": 5,
      "DefaulPrimarySupport": 4, "DefaulSecundarySupport": 3, "DefaulKnifeSupport": 6, "DefaulGrenadeSupport": 5,
      "DefaulPrimaryRecon": 2, "DefaulSecundaryRecon": 3, "DefaulKnifeRecon": 6, "DefaulGrenadeRecon": 5})");
    Write("templates/Bullet.json", R"({"name": "Bullet", "components": [{"type": "kx_Bullet"}]})");
    registry = WeaponRegistry();
}

// Taken down from the inside out: the scope refers to the world and has to end before it, and the
// world goes before the content folder it was loaded from.
void WeaponWorld::TearDown() {
    manager = nullptr;
    scope.reset();
    world.reset();
    TempContent::TearDown();
}

// Starts with the same clean-up as TearDown, so a second call acts as the next run: the content
// files and stored settings remain, while all objects are new.
void WeaponWorld::MakeWorld(bool withCrosshair) {
    manager = nullptr;
    scope.reset();
    // The old world is destroyed before the new one is constructed. Assigning over it directly
    // would have both alive for a moment.
    world.reset();
    world = std::make_unique<eng::World>(Options(registry, "weapons"));
    scope = std::make_unique<eng::WorldScope>(*world);
    log = &world->CaptureLog();
    phys::PhysicsWorld::Of(*world);
    auto driver = std::make_unique<eng::ScriptedInputDriver>();
    // The raw pointer is taken before the move, since driver is null afterwards. The input system
    // owns the driver, so script, like log, is good only until the next MakeWorld.
    script = driver.get();
    eng::Input::Of(*world).SetDriver(std::move(driver));
    world->CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
    eng::GameObject& poolObject = world->CreateGameObject("ObjectPooling");
    {
        // The list is filled while the scope is still open, so the pool already knows its 64
        // bullets when it starts.
        eng::World::ConstructionScope build(*world);
        auto& pool = poolObject.AddComponent<kx_ObjectPooling>();
        pool.RegistreOnStart = {{"bullet", eng::TemplateRef("Bullet"), 64}};
    }
    // The crosshair's root and its four shapes are wired by hand within one scope, so the
    // component never starts with half of its references.
    if (withCrosshair) {
        eng::GameObject& canvas = world->CreateGameObject("Crosshair");
        eng::World::ConstructionScope build(*world);
        eng::GameObject& root = world->CreateGameObject("Root");
        root.transform().SetParent(&canvas.transform(), false);
        auto& rect = root.AddComponent<eng::RectTransform>();
        rect.sizeDelta = {40, 40};
        auto& cross = canvas.AddComponent<kx_UCrosshair>();
        cross.RootContent = eng::Ref<eng::RectTransform>(&rect);
        for (int i = 0; i < 4; ++i) {
            eng::GameObject& shape = world->CreateGameObject("Shape" + std::to_string(i));
            shape.transform().SetParent(&root.transform(), false);
            cross.Crosshairs.emplace_back(&shape.AddComponent<kx_UCrosshairInfo>());
        }
    }
}

// Builds the chain Player, Camera, Guns and below that one object per gun. The guns hang under the
// camera and so follow the view. A second call points manager at the newer body.
kx_GunManager& WeaponWorld::MakeBody(eng::Vector3 position) {
    eng::GameObject& body = world->CreateGameObject("Player");
    {
        eng::World::ConstructionScope build(*world);
        body.SetTag("Player");
        body.transform().SetPosition(position);
        eng::GameObject& head = world->CreateGameObject("Camera");
        head.transform().SetParent(&body.transform(), false);
        head.transform().SetLocalPosition({0, 1.6f, 0});
        head.AddComponent<eng::Camera>().fieldOfView = 60;
        eng::GameObject& guns = world->CreateGameObject("Guns");
        guns.transform().SetParent(&head.transform(), false);
        manager = &guns.AddComponent<kx_GunManager>();
        for (int id = 0; id < kGunCount; ++id) {
            eng::GameObject& o = world->CreateGameObject("Gun" + std::to_string(id));
            o.transform().SetParent(&guns.transform(), false);
            auto& gun = o.AddComponent<kx_Gun>();
            // The id doubles as the catalogue index. The values set here are the common ones, and
            // the switch overrides only what differs, so the rifle keeps 30 rounds and 2 clips.
            gun.GunID = id;
            gun.bulletsPerClip = 30;
            gun.numberOfClips = 2;
            gun.AimPosition = {0, -0.1f, 0.2f};
            switch (id) {
                case kShotgun:
                    gun.pelletsPerShot = 8;
                    gun.bulletsPerClip = 6;
                    break;
                case kSniper:
                    gun.bulletsPerClip = 5;
                    break;
                case kPistol:
                    gun.bulletsPerClip = 12;
                    break;
                case kBurst:
                    gun.roundsPerBurst = 3;
                    // Three rounds 0.125 s apart put the last one 0.25 s after the first, inside
                    // the weapon's FireRate of 0.5 s.
                    gun.lagBetweenShots = 0.125f;
                    break;
                case kGrenade:
                    gun.bulletsPerClip = 1;
                    gun.DelayFire = 0.25f;
                    break;
                case kKnife:
                    gun.bulletsPerClip = 1;
                    // With no clips the knife has no spare rounds, unlike the grenade, which keeps
                    // 2.
                    gun.numberOfClips = 0;
                    break;
                default:
                    break;
            }
        }
    }
    // The step stands outside the block because the construction scope must be closed before the
    // components can start.
    Step();  // the manager starts: loadout, weapon in hand
    return *manager;
}

// The box is centred on the given point: size 2 in y with a centre at y = 1 spans 0 to 2. The
// world owns the object, so the caller must not delete it.
eng::GameObject& WeaponWorld::Box(const std::string& name, eng::Vector3 center, eng::Vector3 size,
                                  const std::string& tag) {
    eng::GameObject& o = world->CreateGameObject(name);
    eng::World::ConstructionScope build(*world);
    o.SetTag(tag);
    o.transform().SetPosition(center);
    o.AddComponent<phys::BoxCollider>().size = size;
    return o;
}

// Finds guns that are put away as well as the one in hand. MakeBody must have run and the id must
// be one it created, because the result is not checked.
kx_Gun& WeaponWorld::Gun(int id) const {
    return *manager->GetGunOnListById(id);
}

eng::Camera& WeaponWorld::Camera() const {
    // The camera is a parent of the guns, so the search climbs to the root first and then goes
    // down, inactive objects included.
    return *manager->transform().root().GetComponentInChildren<eng::Camera>(true);
}

void WeaponWorld::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) world->Step(dt);
}

void WeaponWorld::Run(double seconds, double dt) {
    // Adding a half rounds to the nearest frame. For 0.3 s at 0.1 s a frame the division gives
    // slightly less than 3, and plain truncation would run only 2 frames.
    const int frames = static_cast<int>(seconds / dt + 0.5);
    Step(frames, dt);
}

// Only schedules the button and does not step. At frame 10, HoldFire(3) presses on 11 and lets go
// on 14, so it is held through 11, 12 and 13.
void WeaponWorld::HoldFire(int frames) {
    const uint64_t now = world->Time().frameCount;
    script->At(now + 1).Do([](eng::InputDevice& d) { d.MouseButtonDown(0); });
    script->At(now + 1 + static_cast<uint64_t>(frames)).Do([](eng::InputDevice& d) { d.MouseButtonUp(0); });
}

// MakeWorld registers nothing but bullets in the pool, so its hand-outs can stand for bullets
// fired.
uint64_t WeaponWorld::Bullets() const {
    return kx_ObjectPooling::Instance()->HandOuts();
}

}  // namespace kxtest
