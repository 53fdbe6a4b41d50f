// The in-process hub's cost per delivered message with 16 peers in one room, the memory the
// service holds per room, and the codec on a typical state record.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/net/Client.h"
#include "platform/net/Codec.h"
#include "platform/net/InProcessHub.h"

namespace {

// Exact in binary, so the time summed up in Run carries no rounding error.
constexpr double kFrame = 1.0 / 64.0;

// A mixed record of vectors, a rotation, integers and a flag. The integers are spelled int32_t so
// that the stored type doesn't depend on the platform's int.
net::Array BodyRecord() {
    return net::Array{net::Value(core::Vector3{1.5f, 0.2f, -3.0f}),
                      net::Value(core::Quaternion{0.0f, 0.38f, 0.0f, 0.92f}),
                      net::Value(int32_t{2}),
                      net::Value(true),
                      net::Value(int32_t{7}),
                      net::Value(int32_t{1}),
                      net::Value(core::Vector3{0.0f, -1.0f, 4.0f})};
}

// One instance listens to all clients of a Room, so received is the sum over every peer.
struct Counter : net::ClientListener {
    uint64_t received = 0;
    void OnStream(const net::StreamRecord&) override { ++received; }
};

// Brings a number of clients into one room in stages: connect, create, join, instantiate. Each
// stage needs the one before it to have gone through, hence a Run after each. The hub and the
// counter are declared before the clients, so they are destroyed after the clients that use them.
struct Room {
    explicit Room(int players) {
        for (int i = 0; i < players; ++i) {
            clients.push_back(std::make_unique<net::Client>(hub.CreateTransport(), net::ClientSettings{}));
            std::string name = "p";
            name += std::to_string(i);
            clients.back()->SetNickname(name);
            clients.back()->AddListener(counter);
            clients.back()->Connect();
        }
        Run(0.2);
        // The first client creates the room alone; the others join only after the hub has had time
        // to process that.
        clients[0]->CreateRoom("r", {});
        Run(0.2);
        for (size_t i = 1; i < clients.size(); ++i) clients[i]->JoinRoom("r");
        Run(0.2);
        // Filled in client order, so views[i] belongs to clients[i]; the senders below rely on
        // this.
        for (auto& c : clients) views.push_back(c->Instantiate("Player", {}, core::Quaternion::identity));
        Run(0.2);
    }
    void Run(double seconds) {
        // Run(0.2) makes 13 frames: t goes from 0 to 12/64 = 0.1875, and the next value, 0.203, is
        // over the limit.
        for (double t = 0; t < seconds; t += kFrame) Frame();
    }
    void Frame() {
        // The hub steps before the clients are serviced, so that they can pick up in this frame
        // what the step brought them.
        hub.Step(kFrame);
        for (auto& c : clients) c->Service();
    }
    net::InProcessHub hub;
    Counter counter;
    std::vector<std::unique_ptr<net::Client>> clients;
    std::vector<int32_t> views;
};

void HubDeliveredMessage(benchmark::State& state) {
    Room room(16);
    net::Array record = BodyRecord();
    // Records received during the set-up are subtracted, so only those from the timed loop count.
    uint64_t before = room.counter.received;
    for (auto _ : state) {
        // Every client sends one record per iteration. If each reached the 15 others, that would
        // be 240 deliveries; the result uses the number really received.
        for (size_t i = 0; i < room.clients.size(); ++i) room.clients[i]->SendStream(room.views[i], record);
        room.Frame();
    }
    uint64_t delivered = room.counter.received - before;
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
    // Seconds per delivered message (shown with an SI prefix, e.g. 600n).
    state.counters["per_delivered"] = benchmark::Counter(
        static_cast<double>(delivered), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(HubDeliveredMessage)->Unit(benchmark::kMicrosecond);

// A match-sized room: 8 players with their six properties, the fourteen room keys, one body
// each and 40 buffered calls.
void ServiceMemoryPerRoom(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        Room room(8);
        net::Table roomProps{{"TimeRoom", 600},     {"GameMode", "TDM"},        {"LevelName", "Map01"},
                             {"GamePerRounds", 1},  {"AutoTeam", false},        {"CustomSceneName", "Docks"},
                             {"RoomMaxKills", 50},  {"RoomFrienlyFire", false}, {"MaxPing", 200},
                             {"RoomPassworld", ""}, {"withbots", true},         {"Team1Score", 0},
                             {"Team2Score", 0},     {"RoomTime", 12.5f}};
        room.clients[0]->SetRoomProperties(roomProps);
        for (auto& c : room.clients) {
            c->SetLocalPlayerProperties(net::Table{{"Team", "Delta"},
                                                   {"Kills", 3},
                                                   {"Deaths", 1},
                                                   {"Score", 120},
                                                   {"UserRole", " [KX]"},
                                                   {"TotalScore", 40210}});
            // Eight clients with five calls each make the 40, all of them aimed at the first
            // client's view.
            for (int i = 0; i < 5; ++i)
                c->Rpc(room.views[0], "SyncDamage", net::RpcTarget::AllBuffered, BodyRecord());
        }
        // Lets the properties and calls reach the service before its memory is read.
        room.Run(0.2);
        bytes = room.hub.Service().RoomMemoryBytes("r");
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_room"] = static_cast<double>(bytes);
}
// The memory figure is the result here, not the time. Each iteration builds a whole room, so three
// are fixed instead of letting the library choose a number.
BENCHMARK(ServiceMemoryPerRoom)->Iterations(3)->Unit(benchmark::kMillisecond);

void CodecStateRecord(benchmark::State& state) {
    net::Value record(BodyRecord());
    size_t size = 0;
    for (auto _ : state) {
        // Encoding and decoding are timed together, so the result is the cost of a full round
        // trip.
        auto bytes = net::EncodeToBytes(record);
        auto back = net::DecodeFromBytes(*bytes);
        size = bytes->size();
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(CodecStateRecord);

}  // namespace

BENCHMARK_MAIN();
