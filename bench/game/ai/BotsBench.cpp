// What bots cost: CPU per bot-second of simulated play on Harbor (agent, weapon, health,
// animation, navigation and the physics of their hit boxes, a whole world step each frame) at
// 60 Hz, for 4 to 32 bots fighting in team deathmatch.
//
// Reference point: a widely used open-source arena shooter's server-side bots cost about 1.4 ms
// of CPU per bot-second at 20 Hz on this kind of machine. Goals here: at most 0.35 ms per
// bot-second at 60 Hz, and 32 bots costing at most 2.2 times 16.
#include <benchmark/benchmark.h>

#include <ctime>

#include "game/ai/kx_AIMananger.h"
#include "tests/game/ai/BotArena.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_BotSeconds(benchmark::State& state) {
    const int bots = static_cast<int>(state.range(0));
    kxtest::BotArena arena({.scene = "Harbor",
                            .mode = GameMode::TDM,
                            .maxPlayers = bots,
                            .dt = 1.0 / 60,
                            .name = "bench" + std::to_string(bots)});
    arena.Seconds(5);  // past the first spawns and plans
    double cpu = 0, simulated = 0;
    for (auto _ : state) {
        double start = CpuSeconds();
        arena.Step(60);  // one simulated second
        cpu += CpuSeconds() - start;
        simulated += 1;
    }
    double botSeconds = simulated * bots;
    state.counters["bots"] = bots;
    state.counters["ms/bot-second"] = cpu * 1000 / botSeconds;
    state.counters["x realtime"] = simulated / cpu;
    int kills = 0;
    for (const auto& s : arena.Manager()->BotsStatistics) kills += s.Kills;
    state.counters["kills/min"] = kills * 60.0 / (simulated + 5);
}

}  // namespace

BENCHMARK(BM_BotSeconds)->Arg(4)->Arg(12)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_MAIN();
