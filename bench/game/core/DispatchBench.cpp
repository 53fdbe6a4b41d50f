// The dispatcher against a plain loop of virtual calls over the same behaviours, and whole engine
// frames; heap allocations per frame are reported as counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_UpdateManager.h"
#include "platform/engine/World.h"

namespace {

// Each benchmark builds and starts its own world before it reads the allocation counter, so set-up
// stays out of the reported figure. The first three share the Scene fixture with its 10,000
// tickers and reach them by different routes: the manager's Update alone, a direct loop over the
// pointers, or a full world step. The last two step an empty world and a mixed one through the
// same frame call.
struct Ticker : kx_GameBehaviour {
    uint64_t ticks = 0;
    void OnUpdate() override { ++ticks; }
};

struct EngineTicker : eng::Behaviour {
    uint64_t ticks = 0;
    void Update() override { ++ticks; }
};

constexpr int kBehaviours = 10000;

struct Scene {
    eng::World world{eng::WorldOptions{.name = "bench", .echoToConsole = false}};
    // Declared after the world, so it is built on a live world and destroyed before it.
    eng::WorldScope scope{world};
    kx_UpdateManager* manager = nullptr;
    std::vector<kx_GameBehaviour*> behaviours;
    Scene() {
        manager = &world.CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
        for (int i = 0; i < kBehaviours; ++i)
            behaviours.push_back(&world.CreateGameObject("b").AddComponent<Ticker>());
        world.Step(1.0 / 64);  // starts the dispatcher
    }
};

void ReportAllocations(benchmark::State& state, uint64_t before) {
    // The counter takes no flags, so the division happens here: 500 allocations over 1000
    // iterations show as 0.5. Call this after the loop, when the iteration count is final.
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(benchsupport::Allocations() - before) / state.iterations());
}

void BM_DispatcherUpdatePass(benchmark::State& state) {
    Scene scene;
    const uint64_t before = benchsupport::Allocations();
    // Skips World::Step, so engine work outside the dispatcher is not timed.
    for (auto _ : state) scene.manager->Update();
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_DispatcherUpdatePass);

void BM_PlainVirtualLoop(benchmark::State& state) {
    Scene scene;
    const uint64_t before = benchsupport::Allocations();
    for (auto _ : state) {
        for (kx_GameBehaviour* b : scene.behaviours)
            if (b->enabled()) b->OnUpdate();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_DispatcherWholeFrame(benchmark::State& state) {
    Scene scene;
    const uint64_t before = benchsupport::Allocations();
    for (auto _ : state) scene.world.Step(1.0 / 64);
    ReportAllocations(state, before);
}
BENCHMARK(BM_DispatcherWholeFrame);

void BM_EmptyWorldFrame(benchmark::State& state) {
    eng::World world({.name = "empty", .echoToConsole = false});
    world.Step(1.0 / 64);
    const uint64_t before = benchsupport::Allocations();
    for (auto _ : state) world.Step(1.0 / 64);
    ReportAllocations(state, before);
}
BENCHMARK(BM_EmptyWorldFrame);

void BM_Frame500Objects200Behaviours(benchmark::State& state) {
    eng::World world({.name = "scene", .echoToConsole = false});
    {
        eng::WorldScope scope(world);
        auto& manager = world.CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
        (void)manager;
        for (int i = 0; i < 500; ++i) {
            auto& o = world.CreateGameObject("o");
            // Of the 500 objects, 100 get an engine Update, 100 a game OnUpdate, and 300 stay
            // bare.
            if (i % 5 == 0) o.AddComponent<EngineTicker>();
            if (i % 5 == 1) o.AddComponent<Ticker>();
        }
    }
    world.Step(1.0 / 64);
    const uint64_t before = benchsupport::Allocations();
    for (auto _ : state) world.Step(1.0 / 64);
    ReportAllocations(state, before);
}
BENCHMARK(BM_Frame500Objects200Behaviours);

}  // namespace

// Expands to main(), so an executable can hold it only once and it must stay outside the unnamed
// namespace.
BENCHMARK_MAIN();
