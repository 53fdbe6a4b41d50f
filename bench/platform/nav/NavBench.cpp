// Baking TestArena's navigation mesh, and a path query from outside the box room to inside it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/nav/NavWorld.h"
#include "platform/nav/Register.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace nav;

namespace {

// The world is declared before the scope, so it is built first and outlives the scope that refers
// to it.
struct NavArena {
    NavArena() : world(Options()), scope(world) {
        kxtest::UseSceneFiles(world, {"TestArena"});
        NavWorld::Of(world);
        world.LoadSceneNow("TestArena");
    }
    ~NavArena() { std::filesystem::remove_all(dir); }
    static eng::WorldOptions Options() {
        auto options = kxtest::ArenaOptions("navbench", &RegisterNavComponents);
        options.dataDir = std::filesystem::temp_directory_path() / "kx-nav-bench";
        return options;
    }
    // Options returns the same fixed path on each call, so this is the folder the world was given.
    std::filesystem::path dir = Options().dataDir;
    eng::World world;
    eng::WorldScope scope;
};

void BM_NavMeshBuildTestArena(benchmark::State& state) {
    NavArena arena;
    NavWorld& nav = NavWorld::Of(arena.world);
    for (auto _ : state) {
        state.PauseTiming();
        // The cache file of the previous bake is deleted so that each iteration starts without
        // one. The clock is stopped because the deletion is not part of the bake.
        std::filesystem::remove(nav.CacheFile());
        state.ResumeTiming();
        benchmark::DoNotOptimize(nav.Bake());
    }
}
BENCHMARK(BM_NavMeshBuildTestArena)->Unit(benchmark::kMillisecond);

void BM_NavPathIntoBoxRoom(benchmark::State& state) {
    NavArena arena;
    NavMeshPath path;
    for (auto _ : state) {
        // The ends are 15 units apart in a straight line, so a reported length above 15 is the
        // detour the path takes. The path object is reused between queries.
        NavMesh::CalculatePath({-35, 0, 20}, {-35, 0, 35}, kAllAreas, path);
        benchmark::DoNotOptimize(path.corners.data());
    }
    // Every query is the same, so the last path stands for all of them.
    state.counters["corners"] = static_cast<double>(path.corners.size());
    state.counters["length"] = path.Length();
}
BENCHMARK(BM_NavPathIntoBoxRoom)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
