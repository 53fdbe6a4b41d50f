// One match frame per peer: N peers of the peer host in a TDM room on "Harbor", each with a
// spawned body (no driver), stepped in lock-step; the time of one host frame divided by N.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "apps/kx/GameContent.h"
#include "game/match/PeerHost.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "game/match/kx_RoomMenu.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

std::unique_ptr<PeerHost> MakeMatch(int peers) {
    eng::WorldOptions probe;
    auto host = std::make_unique<PeerHost>(
        PeerHostOptions{.seed = 3,
                        .pauseDeliveryOnJoin = true,
                        .registry = kxapp::MakeGameRegistry(),
                        .contentRoot = eng::ResolveContentRoot(probe),
                        .setUp = [](eng::World& w) {
                            phys::PhysicsWorld::Of(w);
                            w.SetSceneSource(std::make_shared<eng::ContentSceneSource>(w));
                        }});
    for (int i = 0; i < peers; ++i) {
        host->AddPeer();
        host->Connect(i);
        host->In(i, [&] {
            if (i > 0) return net::Network::JoinRoom("bench");
            CreateRoomForm form;
            form.roomName = "bench";
            form.maxPlayers = 16;
            form.roundTime = 3600;
            form.map.RealSceneName = "Harbor";
            RoomRequest request = RoomCreation::FromForm(form);
            return net::Network::CreateRoom(request.name, request.options);
        });
        host->RunUntil([&] { return host->Client(i).InRoom(); });
        host->In(i, [&] { host->World(i).LoadSceneNow("Harbor"); });
        host->Step(2);
        host->In(i, [&] { kx_RoomMenu::Instance()->JoinTeam(1 + i % 2); });
        host->Step();
        host->In(i, [&] { kx_PlayerSelector::Instance()->Options().front()->SelectButton->Click(); });
    }
    host->Step(64 * 4);  // every choice made, every body on every peer, protection over
    return host;
}

void BM_MatchFramePerPeer(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    auto host = MakeMatch(peers);
    size_t bodies = 0;
    for (int i = 0; i < peers; ++i)
        bodies += host->World(i).FindObjectsOfType<kx_PlayerDamageManager>().size();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) host->Step();
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.counters["bodies_per_peer"] = static_cast<double>(bodies) / peers;
    // Each iteration is one lock-step frame of every peer (and the hub).
    state.counters["us_per_peer_frame"] = us / static_cast<double>(state.iterations()) / peers;
}
BENCHMARK(BM_MatchFramePerPeer)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
