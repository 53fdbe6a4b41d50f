// Room server relay on loopback: 100 rooms x 8 clients, each sending a 60-byte state record at
// 10 Hz and 2 remote calls per second, next to a bare ENet server that forwards the same
// traffic to the same groups with no room logic. Reported: messages relayed per second (wall
// and per server CPU second) and the one-hop latency p50/p99 of each, plus the difference.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/Client.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "servers/rooms/RoomServer.h"

namespace {

constexpr int kRooms = 100;
constexpr int kPerRoom = 8;
constexpr int kThreads = 4;
constexpr double kStreamInterval = 0.1;
constexpr double kCallInterval = 0.5;
constexpr double kWarmup = 1.0;
constexpr double kMeasure = 3.0;

using Clock = std::chrono::steady_clock;
const Clock::time_point kEpoch = Clock::now();
double Now() {
    return std::chrono::duration<double>(Clock::now() - kEpoch).count();
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RaiseFileLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

struct Results {
    std::mutex mutex;
    std::vector<double> latencies;  // seconds, received inside the measuring window
    uint64_t received = 0;
    void Add(std::vector<double>& local, uint64_t count) {
        std::lock_guard lock(mutex);
        latencies.insert(latencies.end(), local.begin(), local.end());
        received += count;
    }
};

double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

struct Window {
    double start = 0, end = 0;
    bool Inside(double t) const { return t >= start && t < end; }
};

// --- the room server path --------------------------------------------------------------

// What the client threads of one benchmark share with the measuring loop.
struct RunState {
    Window window;
    Results results;
    std::atomic<int> ready{0};
    std::atomic<bool> stop{false};
};

// Starts the client threads, measures the server over the window and reports the counters.
// `sent` and `cpu` read the server's running totals of relayed messages and CPU seconds.
template <typename Drive, typename Sent, typename Cpu>
void MeasureWindow(benchmark::State& state, RunState& run, Drive& drive, Sent sent, Cpu cpu) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(drive, t);
    while (run.ready < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.window.start = Now() + kWarmup;
    run.window.end = run.window.start + kMeasure;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmup));
    const uint64_t sentBefore = sent();
    const double cpuBefore = cpu();
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
    const uint64_t relayed = sent() - sentBefore;
    const double used = cpu() - cpuBefore;
    run.stop = true;
    for (auto& t : threads) t.join();
    state.counters["relayed_per_s"] = static_cast<double>(relayed) / kMeasure;
    state.counters["relayed_per_cpu_s"] = used > 0 ? static_cast<double>(relayed) / used : 0;
    state.counters["server_cpu_share"] = used / kMeasure;
    state.counters["p50_ms"] = Percentile(run.results.latencies, 0.50) * 1000;
    state.counters["p99_ms"] = Percentile(run.results.latencies, 0.99) * 1000;
    state.counters["received_per_s"] = static_cast<double>(run.results.received) / kMeasure;
}

struct Recorder : net::ClientListener {
    const Window* window;
    std::vector<double>* latencies;
    uint64_t* count;
    void Note(const net::Array& data) {
        double now = Now();
        if (!window->Inside(now) || data.empty()) return;
        if (auto sent = data[0].AsDouble()) latencies->push_back(now - *sent);
        ++*count;
    }
    void OnStream(const net::StreamRecord& r) override { Note(r.data); }
    void OnRemoteCall(const net::RemoteCall& c) override { Note(c.args); }
};

net::Array StreamRecord(double now) {
    return net::Array{net::Value(now),
                      net::Value(core::Vector3{1.5f, 0.2f, -3.0f}),
                      net::Value(core::Quaternion{0.0f, 0.38f, 0.0f, 0.92f}),
                      net::Value(int32_t{2}),
                      net::Value(true),
                      net::Value(int32_t{7}),
                      net::Value(int32_t{1}),
                      net::Value(core::Vector3{0.0f, -1.0f, 4.0f})};
}

void RoomServerRelay(benchmark::State& state) {
    RaiseFileLimit();
    rooms::RoomServerSettings settings;
    settings.port = 0;
    settings.maxPeersPerAddress = settings.maxPeers;  // every client comes from 127.0.0.1
    rooms::RoomServer server(settings);
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunState run;
    auto& window = run.window;
    auto& results = run.results;
    auto& ready = run.ready;
    auto& stop = run.stop;
    std::atomic<bool> failed{false};

    auto drive = [&](int thread) {
        struct Member {
            std::unique_ptr<net::Client> client;
            Recorder recorder;
            int32_t view = 0;
            double nextStream = 0, nextCall = 0;
        };
        std::vector<double> latencies;
        uint64_t count = 0;
        std::vector<std::unique_ptr<Member>> members;
        for (int room = thread; room < kRooms; room += kThreads) {
            for (int i = 0; i < kPerRoom; ++i) {
                auto m = std::make_unique<Member>();
                m->client = std::make_unique<net::Client>(
                    std::make_unique<net::UdpClientTransport>("127.0.0.1", server.Port()),
                    net::ClientSettings{});
                m->recorder.window = &window;
                m->recorder.latencies = &latencies;
                m->recorder.count = &count;
                m->client->AddListener(m->recorder);
                m->client->Connect();
                members.push_back(std::move(m));
            }
        }
        auto serviceAll = [&] {
            for (auto& m : members) m->client->Service();
        };
        auto waitFor = [&](const std::function<bool(Member&)>& done) {
            for (int spin = 0; spin < 20000; ++spin) {
                serviceAll();
                if (std::all_of(members.begin(), members.end(), [&](auto& m) { return done(*m); }))
                    return true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return false;
        };
        bool ok = waitFor([](Member& m) { return m.client->IsConnected(); });
        for (size_t i = 0; ok && i < members.size(); i += kPerRoom) {
            members[i]->client->CreateRoom("room-" + std::to_string(thread) + "-" + std::to_string(i), {});
        }
        ok = ok && waitFor([](Member& m) { return m.client->State() != net::ClientState::Joining; });
        for (size_t i = 0; ok && i < members.size(); ++i) {
            if (i % kPerRoom != 0)
                members[i]->client->JoinRoom("room-" + std::to_string(thread) + "-" +
                                             std::to_string(i - i % kPerRoom));
        }
        ok = ok &&
             waitFor([](Member& m) { return m.client->InRoom() && m.client->Players().size() == kPerRoom; });
        if (!ok) failed = true;
        for (auto& m : members) {
            if (m->client->InRoom())
                m->view = m->client->Instantiate("Player", {}, core::Quaternion::identity);
            double jitter = (static_cast<double>(&m - &members[0]) * 0.0137);
            m->nextStream = Now() + std::fmod(jitter, kStreamInterval);
            m->nextCall = Now() + std::fmod(jitter, kCallInterval);
        }
        ++ready;
        while (!stop) {
            double now = Now();
            for (auto& m : members) {
                if (m->view != 0 && now >= m->nextStream) {
                    m->client->SendStream(m->view, StreamRecord(now));
                    m->nextStream += kStreamInterval;
                }
                if (m->view != 0 && now >= m->nextCall) {
                    m->client->Rpc(
                        m->view, "FireSync", net::RpcTarget::Others,
                        net::Array{net::Value(now), net::Value(int32_t{1}), net::Value(core::Vector3{})});
                    m->nextCall += kCallInterval;
                }
            }
            serviceAll();
        }
        results.Add(latencies, count);
    };

    for (auto _ : state) {
        MeasureWindow(
            state, run, drive, [&] { return server.Stats().sent; }, [&] { return server.CpuSeconds(); });
        if (failed) state.SkipWithError("not every client reached its room");
    }
}

// --- the bare ENet forwarder -------------------------------------------------------------

struct BareServer {
    ENetHost* host = nullptr;
    std::vector<std::vector<ENetPeer*>> groups = std::vector<std::vector<ENetPeer*>>(kRooms);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::atomic<double> cpu{0};

    void Run() {
        while (!stop) {
            ENetEvent e;
            int r = enet_host_service(host, &e, 1);
            while (r > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (e.packet->dataLength == 4) {  // join: the group number
                        int g = 0;
                        std::memcpy(&g, e.packet->data, 4);
                        e.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(g + 1));
                        groups[static_cast<size_t>(g)].push_back(e.peer);
                    } else if (e.peer->data) {
                        auto g = reinterpret_cast<uintptr_t>(e.peer->data) - 1;
                        for (ENetPeer* p : groups[g]) {
                            if (p == e.peer) continue;
                            ENetPacket* copy =
                                enet_packet_create(e.packet->data, e.packet->dataLength,
                                                   e.packet->flags & ENET_PACKET_FLAG_RELIABLE);
                            enet_peer_send(p, e.channelID, copy);
                            sent.fetch_add(1, std::memory_order_relaxed);
                        }
                    }
                    enet_packet_destroy(e.packet);
                }
                r = enet_host_check_events(host, &e);
            }
            enet_host_flush(host);
            cpu = ThreadCpu();
        }
    }
};

void BareEnetEcho(benchmark::State& state) {
    RaiseFileLimit();
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    BareServer server;
    server.host = enet_host_create(&address, kRooms * kPerRoom + 16, 2, 0, 0);
    if (!server.host) {
        state.SkipWithError("cannot bind");
        return;
    }
    uint16_t port = server.host->address.port;
    std::thread serverThread([&] { server.Run(); });
    RunState run;
    auto& window = run.window;
    auto& results = run.results;
    auto& ready = run.ready;
    auto& stop = run.stop;

    auto drive = [&](int thread) {
        struct Member {
            ENetHost* host = nullptr;
            ENetPeer* peer = nullptr;
            int group = 0;
            bool up = false;
            double nextStream = 0, nextCall = 0;
        };
        std::vector<double> latencies;
        uint64_t count = 0;
        std::vector<Member> members;
        for (int room = thread; room < kRooms; room += kThreads) {
            for (int i = 0; i < kPerRoom; ++i) {
                Member m;
                m.group = room;
                m.host = enet_host_create(nullptr, 1, 2, 0, 0);
                ENetAddress to{};
                enet_address_set_host_ip(&to, "127.0.0.1");
                to.port = port;
                m.peer = enet_host_connect(m.host, &to, 2, 0);
                members.push_back(m);
            }
        }
        auto serviceAll = [&] {
            for (Member& m : members) {
                ENetEvent e;
                while (enet_host_service(m.host, &e, 0) > 0) {
                    if (e.type == ENET_EVENT_TYPE_CONNECT) {
                        m.up = true;
                        ENetPacket* join = enet_packet_create(&m.group, 4, ENET_PACKET_FLAG_RELIABLE);
                        enet_peer_send(m.peer, 0, join);
                    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                        double now = Now();
                        if (window.Inside(now) && e.packet->dataLength >= 8) {
                            double sentAt = 0;
                            std::memcpy(&sentAt, e.packet->data, 8);
                            latencies.push_back(now - sentAt);
                            ++count;
                        }
                        enet_packet_destroy(e.packet);
                    }
                }
                enet_host_flush(m.host);
            }
        };
        for (int spin = 0; spin < 20000; ++spin) {
            serviceAll();
            if (std::all_of(members.begin(), members.end(), [](const Member& m) { return m.up; })) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (size_t i = 0; i < members.size(); ++i) {
            double jitter = static_cast<double>(i) * 0.0137;
            members[i].nextStream = Now() + 0.3 + std::fmod(jitter, kStreamInterval);
            members[i].nextCall = Now() + 0.3 + std::fmod(jitter, kCallInterval);
        }
        ++ready;
        uint8_t record[60] = {};
        uint8_t call[24] = {};
        while (!stop) {
            double now = Now();
            for (Member& m : members) {
                if (now >= m.nextStream) {
                    std::memcpy(record, &now, 8);
                    enet_peer_send(m.peer, 1, enet_packet_create(record, sizeof record, 0));
                    m.nextStream += kStreamInterval;
                }
                if (now >= m.nextCall) {
                    std::memcpy(call, &now, 8);
                    enet_peer_send(m.peer, 0,
                                   enet_packet_create(call, sizeof call, ENET_PACKET_FLAG_RELIABLE));
                    m.nextCall += kCallInterval;
                }
            }
            serviceAll();
        }
        for (Member& m : members) {
            enet_peer_disconnect_now(m.peer, 0);
            enet_host_destroy(m.host);
        }
        results.Add(latencies, count);
    };

    for (auto _ : state) {
        MeasureWindow(
            state, run, drive, [&] { return server.sent.load(); }, [&] { return server.cpu.load(); });
    }
    server.stop = true;
    serverThread.join();
    enet_host_destroy(server.host);
}

// Three runs each, side by side; loopback latency on a shared machine is noisy, so the medians
// are the numbers to compare.
BENCHMARK(BareEnetEcho)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RoomServerRelay)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
