// What bots cost: CPU per bot-second of simulated play on Harbor (agent, weapon, health,
// animation, navigation and the physics of their hit boxes, a whole world step each frame) at
// 60 Hz, for 4 to 32 bots fighting in team deathmatch.
//
// The full room: 4 players with bodies and 12 bots on 4 peers of the peer host, at 60 Hz.
//
// Reference point: the anchor figure for server-side bots is about 1.4 ms of CPU per bot-second
// at 20 Hz on this kind of machine. Goals here: at most 0.35 ms per
// bot-second at 60 Hz, and 32 bots costing at most 2.2 times 16.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/body/autopilot/PlayerAutopilot.h"
#include "platform/engine/input/Input.h"
#include "tests/game/ai/BotArena.h"
#include "tests/game/ai/BotPeers.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU per simulated second of the same map and match without any bot (the HUD, the match objects,
// the physics of the map), measured once: what the bots add is the rest.
double MapAloneCpuPerSecond() {
    static const double perSecond = [] {
        kxtest::BotArena arena({.scene = "Harbor",
                                .mode = GameMode::TDM,
                                .maxPlayers = 8,
                                .withBots = false,
                                .dt = 1.0 / 60,
                                .name = "bench-map"});
        arena.Seconds(2);
        double start = CpuSeconds();
        arena.Step(60 * 20);
        return (CpuSeconds() - start) / 20;
    }();
    return perSecond;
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
    state.counters["bots only ms/bot-second"] =
        (cpu - MapAloneCpuPerSecond() * simulated) * 1000 / botSeconds;
    state.counters["x realtime"] = simulated / cpu;
    int kills = 0;
    for (const auto& s : arena.Manager()->BotsStatistics) kills += s.Kills;
    state.counters["kills/min"] = kills * 60.0 / (simulated + 5);
}

// A full room: 4 players with bodies (peers on the peer host, each body played by the autopilot)
// and 12 bots, every game layer running, at 60 Hz, headless. Simulated seconds per CPU second of
// the whole host (the 4 worlds and the hub).
void BM_FullRoom(benchmark::State& state) {
    // Room size 16: 12 bots join the 4 players; room size 4: the same players without bots.
    const int roomSize = static_cast<int>(state.range(0));
    kxtest::BotPeers peers({.mode = GameMode::TDM, .maxPlayers = roomSize, .seed = 5, .dt = 1.0 / 60});
    for (int i = 0; i < 4; ++i)
        if (!peers.Enter(peers.Add())) state.SkipWithError("a peer could not enter");
    for (int i = 0; i < 4; ++i) {
        if (!peers.SpawnHuman(i, i % 2 ? "Recon" : "Delta")) state.SkipWithError("a player got no body");
        eng::World& w = peers.Host().World(i);
        peers.Host().In(i, [&] {
            eng::Input::Of(w).SetDriver(std::make_unique<PlayerAutopilot>(
                w, PlayerAutopilotOptions{.seed = 200u + static_cast<uint64_t>(i)}));
        });
    }
    peers.Seconds(3);
    double cpu = 0, simulated = 0;
    for (auto _ : state) {
        double start = CpuSeconds();
        peers.Host().Step(60);
        cpu += CpuSeconds() - start;
        simulated += 1;
    }
    state.counters["bots"] = static_cast<double>(peers.LivingBots(0).size());
    state.counters["x realtime"] = simulated / cpu;
}

}  // namespace

BENCHMARK(BM_FullRoom)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BotSeconds)->Arg(4)->Arg(12)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_MAIN();
