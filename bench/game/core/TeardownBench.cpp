// Tearing down N objects in one frame, newest first, each with a game behaviour on the dispatcher,
// and (second benchmark) each also holding a repeating timer and a waiting task, as bots and guns
// do. Time per removed behaviour should not grow with N.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_UpdateManager.h"
#include "platform/engine/Task.h"
#include "platform/engine/World.h"

namespace {

struct Walker : kx_GameBehaviour {
    uint64_t ticks = 0;
    void OnUpdate() override { ++ticks; }
    void OnSlowUpdate() override { ++ticks; }
};

eng::Task Wait(Walker& w) {
    for (;;) co_await eng::Seconds(5);
}

void Teardown(benchmark::State& state, bool withTimersAndTasks) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world =
            std::make_unique<eng::World>(eng::WorldOptions{.name = "teardown", .echoToConsole = false});
        eng::WorldScope scope(*world);
        world->CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
        std::vector<eng::GameObject*> objects;
        objects.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            eng::GameObject& o = world->CreateGameObject("bot");
            auto& w = o.AddComponent<Walker>();
            if (withTimersAndTasks) {
                w.InvokeRepeating("Think", 1, 1, [&w] { ++w.ticks; });
                w.StartTask(Wait(w));
            }
            objects.push_back(&o);
        }
        world->Step(1.0 / 64);
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) world->Destroy(**it);
        state.ResumeTiming();
        world->Step(1.0 / 64);  // the destroys take effect at the end of this frame
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per removed behaviour (shown with an SI prefix).
    state.counters["per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TeardownDispatched(benchmark::State& state) {
    Teardown(state, false);
}
BENCHMARK(BM_TeardownDispatched)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_TeardownWithTimersAndTasks(benchmark::State& state) {
    Teardown(state, true);
}
BENCHMARK(BM_TeardownWithTimersAndTasks)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
