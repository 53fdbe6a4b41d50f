// Weapons on Harbor: the cost of one bullet step (its ray test included) with 200 bullets flying,
// re-fired from random points of the map as they land; and a full weapon frame of one body.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/kx/GameContent.h"
#include "bench/support/AllocationCounter.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/core/kx_UpdateManager.h"
#include "game/weapons/kx_Bullet.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/ScriptedInputDriver.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

constexpr int kBullets = 200;

struct Harbor {
    std::filesystem::path dataDir;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::WorldScope> scope;
    std::vector<kx_Bullet*> bullets;

    explicit Harbor(bool flyBullets = true) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-bench-XXXXXX").string();
        dataDir = mkdtemp(pattern.data());
        eng::WorldOptions o;
        o.name = "bench";
        o.echoToConsole = false;
        o.dataDir = dataDir;
        o.registry = kxapp::MakeGameRegistry();
        world = std::make_unique<eng::World>(o);
        scope = std::make_unique<eng::WorldScope>(*world);
        phys::PhysicsWorld::Of(*world);
        // Only the map: what would leave it (a match without a room goes back to the menu) cannot.
        world->SetSceneSource(
            std::make_shared<eng::ContentSceneSource>(*world, std::vector<std::string>{"Harbor"}));
        auto& log = world->CaptureLog();
        if (!world->LoadSceneNow("Harbor")) {
            for (const auto& line : log.Texts(core::LogLevel::Error)) fprintf(stderr, "%s\n", line.c_str());
            std::abort();
        }
        world->MutableTime().deltaTime = 1.0 / 64;  // the bullets are stepped by hand
        if (!flyBullets) return;
        kx_ObjectPooling* pool = kx_ObjectPooling::Instance();
        pool->RegisterObject("bench-bullet", eng::TemplateRef("Bullet"), kBullets);
        for (int i = 0; i < kBullets; ++i) bullets.push_back(Fire());
    }
    ~Harbor() {
        scope.reset();
        world.reset();
        std::filesystem::remove_all(dataDir);
    }
    // A shot from a random point 1.6 m above the ground, level and in a random direction.
    kx_Bullet* Fire() {
        core::Random& r = world->Random();
        const eng::Vector3 from{r.Range(-25.0f, 25.0f), 1.6f, r.Range(-15.0f, 15.0f)};
        const eng::Quaternion turn =
            eng::Quaternion::Euler(eng::Vector3{r.Range(-5.0f, 5.0f), r.Range(0.0f, 360.0f), 0});
        eng::GameObject* copy = kx_ObjectPooling::Instance()->Instantiate("bench-bullet", from, turn);
        auto* bullet = copy->GetComponent<kx_Bullet>();
        BulletData data;
        data.Speed = 200;
        data.Spread = 1;
        data.MaxSpread = 2;
        data.isNetwork = true;  // no damage requests: the step alone is measured
        bullet->SetUp(data);
        return bullet;
    }
};

void BM_BulletStepOnHarbor(benchmark::State& state) {
    Harbor h;
    uint64_t hits = 0;
    const uint64_t before = benchsupport::Allocations();
    for (auto _ : state) {
        for (kx_Bullet*& b : h.bullets) {
            if (!b->gameObject().activeSelf()) {
                hits += b->hasHit ? 1 : 0;
                b = h.Fire();
            }
            b->OnUpdate();
        }
        for (kx_Bullet* b : h.bullets) b->OnAfterFrame();  // as the dispatcher does after the frame
    }
    state.SetItemsProcessed(state.iterations() * kBullets);
    state.counters["hits/step"] = benchmark::Counter(static_cast<double>(hits) / state.iterations());
    state.counters["allocs/bullet-step"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations() - before) / (state.iterations() * kBullets));
}
BENCHMARK(BM_BulletStepOnHarbor);

// A body holding a rifle on Harbor, with fire held for the whole run (magazine kept full), against
// the same world with the body idle: the difference is the weapon's frame (input, pacing, spread,
// aim, the camera ray, the bullet it hands out and that bullet's flight).
struct ArmedHarbor : Harbor {
    kx_Gun* rifle = nullptr;
    explicit ArmedHarbor(bool firing) : Harbor(false) {
        auto driver = std::make_unique<eng::ScriptedInputDriver>();
        if (firing) driver->At(2).Do([](eng::InputDevice& d) { d.MouseButtonDown(0); });
        eng::Input::Of(*world).SetDriver(std::move(driver));
        eng::GameObject& body = world->CreateGameObject("Player");
        {
            eng::World::ConstructionScope build(*world);
            body.transform().SetPosition({-20, 0, -8});
            body.transform().SetRotation(eng::Quaternion::Euler(eng::Vector3{0, 90, 0}));
            eng::GameObject& head = world->CreateGameObject("Camera");
            head.transform().SetParent(&body.transform(), false);
            head.transform().SetLocalPosition({0, 1.6f, 0});
            head.AddComponent<eng::Camera>();
            eng::GameObject& guns = world->CreateGameObject("Guns");
            guns.transform().SetParent(&head.transform(), false);
            guns.AddComponent<kx_GunManager>();
            for (int id : {0, 7, 11, 13}) {
                eng::GameObject& o = world->CreateGameObject("Gun" + std::to_string(id));
                o.transform().SetParent(&guns.transform(), false);
                auto& gun = o.AddComponent<kx_Gun>();
                gun.GunID = id;
                if (id == 0) rifle = &gun;
            }
        }
        for (int i = 0; i < 8; ++i) world->Step(1.0 / 64);
    }
};

void WeaponFrame(benchmark::State& state, bool firing) {
    ArmedHarbor h(firing);
    const int before = h.rifle->ShotsFired();
    for (auto _ : state) {
        h.rifle->bulletsLeft = h.rifle->bulletsPerClip;
        h.world->Step(1.0 / 64);
    }
    state.counters["shots/frame"] =
        benchmark::Counter(static_cast<double>(h.rifle->ShotsFired() - before) / state.iterations());
}
void BM_WeaponFrameFiring(benchmark::State& state) {
    WeaponFrame(state, true);
}
void BM_WeaponFrameIdle(benchmark::State& state) {
    WeaponFrame(state, false);
}
BENCHMARK(BM_WeaponFrameFiring);
BENCHMARK(BM_WeaponFrameIdle);

}  // namespace

BENCHMARK_MAIN();
