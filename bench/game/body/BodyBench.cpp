// The cost of player bodies on Harbor: rooms of N peers on the peer host, each with a body driven
// by the autopilot, against the same rooms without bodies and against the bare physics step of the
// same worlds. One iteration is one lock-step frame of the whole room (every peer's world once).
//
// Counters: "bodies" in the room; "body us/frame" is the room frame minus the bodiless room of the
// same size, divided by the bodies (owner, its copies on the other peers and the autopilot); "real
// share" is the fraction of real time that 60 frames a second of that room's bodies take on one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "apps/kx/GameContent.h"
#include "game/body/autopilot/PlayerAutopilot.h"
#include "game/match/PeerHost.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/nav/NavWorld.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

constexpr double kFrame = 1.0 / 60;

class Room {
public:
    Room(int peers, bool bodies)
        : host(PeerHostOptions{.dt = kFrame,
                               .seed = 9,
                               .registry = kxapp::MakeGameRegistry(),
                               .contentRoot = KX_SOURCE_DIR "/content",
                               .configure = [](int, eng::WorldOptions& o) { o.fixedDeltaTime = 0.02; },
                               .setUp =
                                   [](eng::World& world) {
                                       world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
                                       phys::PhysicsWorld::Of(world);
                                       nav::NavWorld::Of(world);
                                       eng::InstallUi(world);
                                       eng::InstallPresentation(world);
                                   }}) {
        for (int i = 0; i < peers; ++i) host.AddPeer();
        for (int i = 0; i < peers; ++i) {
            host.Connect(i);
            host.In(i, [&] {
                if (i > 0) return net::Network::JoinRoom("bench");
                CreateRoomForm form;
                form.roomName = "bench";
                form.maxPlayers = 16;
                form.roundTime = 3600;
                form.killGoal = 0;
                form.map.RealSceneName = "Harbor";
                RoomRequest request = RoomCreation::FromForm(form);
                return net::Network::CreateRoom(request.name, request.options);
            });
            host.RunUntil([&] { return host.Client(i).InRoom(); });
            host.In(i, [&] { host.World(i).LoadSceneNow("Harbor"); });
        }
        if (!bodies) return;
        for (int i = 0; i < peers; ++i) {
            host.In(i, [&] {
                eng::GameObject* o = host.World(i).Find(i % 2 ? "Match/MatchHUD/TeamButtons/Recon"
                                                              : "Match/MatchHUD/TeamButtons/Delta");
                if (auto* b = o ? o->GetComponent<eng::Button>() : nullptr) b->Click();
            });
            host.Step();
            host.In(i, [&] {
                if (kx_PlayerSelector* s = kx_PlayerSelector::Instance())
                    if (auto options = s->Options(); !options.empty() && options.front()->SelectButton)
                        options.front()->SelectButton->Click();
            });
            eng::World& world = host.World(i);
            eng::Input::Of(world).SetDriver(std::make_unique<PlayerAutopilot>(
                world, PlayerAutopilotOptions{.seed = static_cast<uint64_t>(100 + i), .fight = false}));
        }
        host.Step(60 * 4);  // everyone spawned, out of protection and walking
    }

    int Bodies() {
        int n = 0;
        for (size_t i = 0; i < host.Count(); ++i)
            n += host.In(static_cast<int>(i), [] {
                kx_GameManager* gm = kx_GameManager::Instance();
                return gm && gm->OurPlayer ? 1 : 0;
            });
        return n;
    }

    PeerHost host;
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A room frame, with and without bodies; the difference is what the bodies cost.
void BM_RoomFrame(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    Room bare(peers, false);
    Room room(peers, true);
    double withBodies = 0, without = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        room.host.Step();
        auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        bare.host.Step();
        auto t2 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        withBodies += Seconds(t1 - t0);
        without += Seconds(t2 - t1);
        ++frames;
    }
    const int bodies = room.Bodies();
    const double perBody = bodies > 0 ? (withBodies - without) / static_cast<double>(frames) / bodies : 0;
    state.counters["bodies"] = bodies;
    state.counters["room us/frame"] = withBodies / static_cast<double>(frames) * 1e6;
    state.counters["bodiless us/frame"] = without / static_cast<double>(frames) * 1e6;
    state.counters["body us/frame"] = perBody * 1e6;
    state.counters["real share"] = perBody * bodies * 60;
}
BENCHMARK(BM_RoomFrame)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The bare physics step of the same sixteen worlds (one step each, as at 50 steps a second).
void BM_RoomPhysicsStep(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        for (size_t i = 0; i < room.host.Count(); ++i) {
            eng::World& world = room.host.World(static_cast<int>(i));
            eng::WorldScope scope(world);
            phys::PhysicsWorld::Of(world).OnPhysicsSimulate(0.02);
        }
    }
    state.counters["bodies"] = room.Bodies();
}
BENCHMARK(BM_RoomPhysicsStep)->Arg(16)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
