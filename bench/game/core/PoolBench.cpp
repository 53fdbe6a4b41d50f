// Handing out a pooled copy against instantiating the same template.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/core/kx_ObjectPooling.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Templates.h"
#include "platform/engine/World.h"

namespace {

// A bullet-like template of a few objects, in a throw-away content folder.
struct PoolScene {
    std::filesystem::path root;
    std::shared_ptr<eng::ComponentRegistry> registry = std::make_shared<eng::ComponentRegistry>();
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::WorldScope> scope;
    kx_ObjectPooling* pool = nullptr;

    PoolScene() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, hence the writable string, and creates
        // a folder with a unique name, so parallel runs do not share one.
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(root / "templates");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the world is made. It describes four objects: Bullet, Trail, Hit, and Spark under Hit.
        std::ofstream(root / "templates" / "Bullet.json")
            << R"({"name": "Bullet", "children": [{"name": "Trail"}, {"name": "Hit", "children": [{"name": "Spark"}]}]})";
        RegisterObjectPoolTypes(*registry);
        eng::WorldOptions options;
        options.name = "pool-bench";
        options.echoToConsole = false;
        options.contentRoot = root;
        options.registry = registry;
        world = std::make_unique<eng::World>(options);
        scope = std::make_unique<eng::WorldScope>(*world);
        auto& o = world->CreateGameObject("ObjectPooling");
        pool = &o.AddComponent<kx_ObjectPooling>();
        pool->RegisterObject("bullet", eng::TemplateRef("Bullet"), 64);
    }
    ~PoolScene() {
        // Members are destroyed only after this body, so both resets are explicit: the scope goes
        // before its world, and the world before its content folder is deleted.
        scope.reset();
        world.reset();
        std::filesystem::remove_all(root);
    }
};

void BM_PoolHandOut(benchmark::State& state) {
    PoolScene scene;
    float x = 0;
    // The loop neither hands copies back nor destroys them, so a run past 64 iterations asks for
    // more than the count registered.
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            scene.pool->Instantiate("bullet", {x += 1, 0, 0}, eng::Quaternion::identity));
    }
}
BENCHMARK(BM_PoolHandOut);

void BM_InstantiateTemplate(benchmark::State& state) {
    PoolScene scene;
    float x = 0;
    for (auto _ : state) {
        eng::GameObject* made =
            eng::Instantiate(eng::TemplateRef("Bullet"), {x += 1, 0, 0}, eng::Quaternion::identity);
        benchmark::DoNotOptimize(made);
        // Removal is kept off the clock; without it each iteration would leave four more objects
        // in the world.
        state.PauseTiming();
        scene.world->DestroyImmediate(*made);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateTemplate);

}  // namespace
