// Bullets in flight on Harbor: the cost of one bullet step (its ray test included) with 200
// bullets flying, re-fired from random points of the map as they land.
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
#include "game/weapons/kx_Bullet.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

constexpr int kBullets = 200;

struct Harbor {
    std::filesystem::path dataDir;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::WorldScope> scope;
    std::vector<kx_Bullet*> bullets;

    Harbor() {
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
        world->SetSceneSource(std::make_shared<eng::ContentSceneSource>(*world));
        auto& log = world->CaptureLog();
        if (!world->LoadSceneNow("Harbor")) {
            for (const auto& line : log.Texts(core::LogLevel::Error)) fprintf(stderr, "%s\n", line.c_str());
            std::abort();
        }
        // Not stepped: without a room the match would leave the map. The bullets are stepped by hand.
        world->MutableTime().deltaTime = 1.0 / 64;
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
    }
    state.SetItemsProcessed(state.iterations() * kBullets);
    state.counters["hits/step"] = benchmark::Counter(static_cast<double>(hits) / state.iterations());
    state.counters["allocs/bullet-step"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations() - before) / (state.iterations() * kBullets));
}
BENCHMARK(BM_BulletStepOnHarbor);

}  // namespace

BENCHMARK_MAIN();
