// Room server relay on loopback: 100 rooms x 8 clients, each sending a body's state record
// (time, position, rotation, velocity and a few small fields) at 10 or 30 Hz and 2 remote calls
// per second, next to a bare ENet server that forwards the same traffic (a 60-byte record) to
// the same groups with no room logic. Reported for each: messages relayed per second (wall and
// per server CPU second), the one-hop latency p50/p99, server CPU per player per tick, UDP
// datagrams and kilobits (with IP and UDP headers) per player per second both ways, and the
// share of stream records that never arrived.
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
#include "platform/net/StreamData.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "servers/rooms/RoomServer.h"

namespace {

// With 100 rooms of 8 split over 4 threads, each client thread drives 25 rooms, or 200 of the 800
// clients.
constexpr int kRooms = 100;
constexpr int kPerRoom = 8;
constexpr int kThreads = 4;

constexpr double kCallInterval = 0.5;
// Seconds between the moment the client threads are ready and the start of the window, so that the
// first sends stay out of the figures.
constexpr double kWarmup = 1.0;
constexpr double kMeasure = 3.0;

using Clock = std::chrono::steady_clock;
// Senders and receivers live in one process and share this epoch, so subtracting a timestamp
// carried in a message from Now() gives the one-way delay without any clock sync.
const Clock::time_point kEpoch = Clock::now();
double Now() {
    return std::chrono::duration<double>(Clock::now() - kEpoch).count();
}

// Counts the calling thread only, so the server thread has to call it itself.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bare ENet clients alone open 800 sockets, which can exceed the soft limit on open files. A
// process may raise its soft limit up to the hard one without privileges; a failure here is
// ignored.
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
    uint64_t streams = 0;  // stream records among them
    // Called once by each client thread when it finishes, so the lock is not touched while
    // messages are being timed.
    void Add(std::vector<double>& local, uint64_t count, uint64_t streamCount) {
        std::lock_guard lock(mutex);
        latencies.insert(latencies.end(), local.begin(), local.end());
        received += count;
        streams += streamCount;
    }
};

// What crossed the server's socket.
struct Wire {
    uint64_t datagramsSent = 0, bytesSent = 0, datagramsReceived = 0, bytesReceived = 0;
};
// 20 bytes of IPv4 header plus 8 of UDP, added per datagram because the byte totals hold payload
// only.
constexpr double kIpUdpHeaderBytes = 28;

// Reorders v, which is harmless between calls because only the set of values matters. The index is
// p times the count, rounded down: for 10 samples p = 0.99 gives 9, the largest, and p = 0.5 gives
// 5. The min keeps p = 1 in range.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

struct Window {
    double start = 0, end = 0;
    // Half open. While start and end are both still 0 nothing is inside, so traffic during
    // connecting and joining is not recorded.
    bool Inside(double t) const { return t >= start && t < end; }
};

// --- the room server path --------------------------------------------------------------

// What the client threads of one benchmark share with the measuring loop.
struct RunState {
    Window window;
    Results results;
    // Counts client threads that finished their setup, not clients.
    std::atomic<int> ready{0};
    std::atomic<bool> stop{false};
};

// Starts the client threads, measures the server over the window and reports the counters.
// `sent`, `cpu` and `wire` read the server's running totals of relayed messages, CPU seconds and
// socket traffic.
template <typename Drive, typename Sent, typename Cpu, typename WireOf>
void MeasureWindow(benchmark::State& state, RunState& run, double streamInterval, Drive& drive, Sent sent,
                   Cpu cpu, WireOf wire) {
    std::vector<std::thread> threads;
    // std::thread copies the closure, but its captures are references, so all copies work on the
    // same run. The index t picks the rooms a thread drives.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(drive, t);
    while (run.ready < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Set only once every thread is ready, so however long connecting takes, it falls before the
    // window.
    run.window.start = Now() + kWarmup;
    run.window.end = run.window.start + kMeasure;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmup));
    // The three readers return running totals; a baseline taken here, near the window's start, is
    // subtracted from a second reading near its end.
    const uint64_t sentBefore = sent();
    const double cpuBefore = cpu();
    const Wire wireBefore = wire();
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
    const uint64_t relayed = sent() - sentBefore;
    const double used = cpu() - cpuBefore;
    const Wire wireAfter = wire();
    // The second readings are taken before this, which keeps shutdown traffic out of them. The
    // threads hand in their results just before they exit, so run.results may be read only after
    // the joins.
    run.stop = true;
    for (auto& t : threads) t.join();
    state.counters["relayed_per_s"] = static_cast<double>(relayed) / kMeasure;
    state.counters["relayed_per_cpu_s"] = used > 0 ? static_cast<double>(relayed) / used : 0;
    // CPU seconds per second of wall time: 1.5 s used in the 3 s window gives 0.5, half a core.
    state.counters["server_cpu_share"] = used / kMeasure;
    state.counters["p50_ms"] = Percentile(run.results.latencies, 0.50) * 1000;
    state.counters["p99_ms"] = Percentile(run.results.latencies, 0.99) * 1000;
    state.counters["received_per_s"] = static_cast<double>(run.results.received) / kMeasure;
    const double players = kRooms * kPerRoom;
    // Stream ticks in the window: at 10 Hz the interval is 0.1 s, so 3 / 0.1 = 30.
    const double ticks = kMeasure / streamInterval;
    // At 10 Hz there are 800 * 30 = 24000 player ticks, so 0.24 s of server CPU comes out as 10
    // microseconds.
    state.counters["cpu_us_per_player_tick"] = used / (players * ticks) * 1e6;
    // Turns the growth of a total into a rate per player: 2400 more datagrams over 3 s and 800
    // players is 1 per second.
    auto perPlayer = [&](uint64_t after, uint64_t before) {
        return static_cast<double>(after - before) / kMeasure / players;
    };
    const double downDatagrams = perPlayer(wireAfter.datagramsSent, wireBefore.datagramsSent);
    const double upDatagrams = perPlayer(wireAfter.datagramsReceived, wireBefore.datagramsReceived);
    state.counters["down_datagrams_per_player_s"] = downDatagrams;
    state.counters["up_datagrams_per_player_s"] = upDatagrams;
    state.counters["down_kbps_per_player"] =
        (perPlayer(wireAfter.bytesSent, wireBefore.bytesSent) + downDatagrams * kIpUdpHeaderBytes) * 8 / 1000;
    state.counters["up_kbps_per_player"] =
        (perPlayer(wireAfter.bytesReceived, wireBefore.bytesReceived) + upDatagrams * kIpUdpHeaderBytes) * 8 /
        1000;
    // Each record should reach the 7 others in its room: at 10 Hz that is 800 * 7 * 30 = 168000
    // arrivals.
    const double expectedStreams = players * (kPerRoom - 1) * ticks;
    // Arrivals are selected by receive time, so records sent just before the window count and
    // those still under way at its end do not. That can push the ratio slightly above 1, and the
    // max then reports 0 instead of a negative loss.
    state.counters["stream_loss_pct"] =
        std::max(0.0, 1.0 - static_cast<double>(run.results.streams) / expectedStreams) * 100;
}

// One per client, pointing at plain counters local to its drive thread, so the callbacks must run
// on that thread.
struct Recorder : net::ClientListener {
    const Window* window;
    std::vector<double>* latencies;
    uint64_t* count;
    uint64_t* streams;
    bool Note(const net::Array& data) {
        double now = Now();
        if (!window->Inside(now) || data.empty()) return false;
        // Streams and calls both carry the sender's Now() as their first value. A message whose
        // first value is not a double still counts as received but gives no latency sample.
        if (auto sent = data[0].AsDouble()) latencies->push_back(now - *sent);
        ++*count;
        return true;
    }
    void OnStream(const net::StreamRecord& r) override {
        if (Note(r.data)) ++*streams;
    }
    void OnRemoteCall(const net::RemoteCall& c) override { Note(c.args); }
};

// A body's record as the engine adapter writes it: position and velocity quantised.
net::StreamWriter StreamRecord(double now) {
    // The time must stay the first value written, because Recorder::Note reads it from data[0].
    net::StreamWriter w;
    w.Write(now)
        .WritePosition(core::Vector3{1.5f, 0.2f, -3.0f})
        .Write(core::Quaternion{0.0f, 0.38f, 0.0f, 0.92f})
        .Write(int32_t{2})
        .Write(true)
        .Write(int32_t{7})
        .Write(int32_t{1})
        .WriteVelocity(core::Vector3{0.0f, -1.0f, 4.0f});
    return w;
}

void RoomServerRelay(benchmark::State& state) {
    RaiseFileLimit();
    const double streamInterval = 1.0 / static_cast<double>(state.range(0));
    rooms::RoomServerSettings settings;
    // Port 0 leaves the choice to the system; the clients get the actual port from server.Port().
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
    // Set by client threads, and looked at only after MeasureWindow has joined them.
    std::atomic<bool> failed{false};

    auto drive = [&](int thread) {
        struct Member {
            std::unique_ptr<net::Client> client;
            Recorder recorder;
            int32_t view = 0;
            double nextStream = 0, nextCall = 0;
        };
        std::vector<double> latencies;
        uint64_t count = 0, streams = 0;
        // Held by pointer so that a growing vector moves the pointers and not the members: the
        // recorder registered with AddListener keeps its address.
        std::vector<std::unique_ptr<Member>> members;
        // Deals the rooms out by stride: thread 1 takes rooms 1, 5, 9 and so on up to 97.
        for (int room = thread; room < kRooms; room += kThreads) {
            for (int i = 0; i < kPerRoom; ++i) {
                auto m = std::make_unique<Member>();
                m->client = std::make_unique<net::Client>(
                    std::make_unique<net::UdpClientTransport>("127.0.0.1", server.Port()),
                    net::ClientSettings{});
                m->recorder.window = &window;
                m->recorder.latencies = &latencies;
                m->recorder.count = &count;
                m->recorder.streams = &streams;
                m->client->AddListener(m->recorder);
                m->client->Connect();
                members.push_back(std::move(m));
            }
        }
        auto serviceAll = [&] {
            for (auto& m : members) m->client->Service();
        };
        // Keeps servicing all clients while it waits, since their handshakes depend on it. It
        // gives up after 20000 passes, at least 4 s of sleeping.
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
        // The first client of each group of eight creates the room. Thread number and member index
        // make the name unique, as in room-0-0 and room-0-8 for thread 0.
        for (size_t i = 0; ok && i < members.size(); i += kPerRoom) {
            members[i]->client->CreateRoom("room-" + std::to_string(thread) + "-" + std::to_string(i), {});
        }
        // Creators must be finished before the others ask to join. Clients that have not started
        // joining pass this test too, and so would a failed creator; the check for a full room
        // below catches that one.
        ok = ok && waitFor([](Member& m) { return m.client->State() != net::ClientState::Joining; });
        for (size_t i = 0; ok && i < members.size(); ++i) {
            // i - i % kPerRoom is the creator's index, so member 11 joins the room named after
            // member 8.
            if (i % kPerRoom != 0)
                members[i]->client->JoinRoom("room-" + std::to_string(thread) + "-" +
                                             std::to_string(i - i % kPerRoom));
        }
        // Every client must see all eight players, otherwise the 7 receivers per record assumed
        // for the loss figure would not hold.
        ok = ok &&
             waitFor([](Member& m) { return m.client->InRoom() && m.client->Players().size() == kPerRoom; });
        // The thread carries on after a failure, because MeasureWindow waits until every thread
        // has raised ready. Clients without a room keep view 0 and send nothing.
        if (!ok) failed = true;
        for (auto& m : members) {
            if (m->client->InRoom())
                m->view = m->client->Instantiate("Player", {}, core::Quaternion::identity);
            // Streams tick on service time, as the engine adapter's do; calls come at any time.
            double jitter = (static_cast<double>(&m - &members[0]) * 0.0137);
            m->nextStream = 0;
            // Spreads the calls over the interval by member index: member 40 gets 0.548 mod 0.5,
            // so it starts 0.048 s from now.
            m->nextCall = Now() + std::fmod(jitter, kCallInterval);
        }
        ++ready;
        while (!stop) {
            double now = Now();
            for (auto& m : members) {
                double serviceTime = m->client->ServerTime();
                if (m->view != 0 && serviceTime >= m->nextStream) {
                    net::StreamWriter record = StreamRecord(now);
                    m->client->SendStream(m->view, record.Data(), record.Precision());
                    // The next multiple of the interval after the service time: at 10 Hz, 3.27
                    // gives (32 + 1) * 0.1 = 3.3. Ticks missed by a late pass are skipped, not
                    // sent in a burst.
                    m->nextStream = (std::floor(serviceTime / streamInterval) + 1) * streamInterval;
                }
                if (m->view != 0 && now >= m->nextCall) {
                    m->client->Rpc(
                        m->view, "FireSync", net::RpcTarget::Others,
                        net::Array{net::Value(now), net::Value(int32_t{1}), net::Value(core::Vector3{})});
                    // Steps from the planned time and not from now, so late passes do not lower
                    // the call rate.
                    m->nextCall += kCallInterval;
                }
            }
            // There is no sleep in this loop, so waiting messages are picked up on the next pass
            // and the latency is not padded by a pause.
            serviceAll();
        }
        results.Add(latencies, count, streams);
    };

    // Registered for one iteration: run keeps its ready count, stop flag and results after a pass,
    // and each repetition enters the function anew with a fresh RunState.
    for (auto _ : state) {
        MeasureWindow(
            state, run, streamInterval, drive, [&] { return server.Stats().sent; },
            [&] { return server.CpuSeconds(); },
            [&] {
                net::UdpWireStats w = server.WireStats();
                return Wire{w.datagramsSent, w.bytesSent, w.datagramsReceived, w.bytesReceived};
            });
        if (failed) state.SkipWithError("not every client reached its room");
    }
}

// --- the bare ENet forwarder -------------------------------------------------------------

struct BareServer {
    // ENet hosts are not thread safe, so while Run is active only its thread may use host and
    // groups. The measuring thread reads the atomics below, which Run refreshes after each pass.
    ENetHost* host = nullptr;
    std::vector<std::vector<ENetPeer*>> groups = std::vector<std::vector<ENetPeer*>>(kRooms);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::atomic<double> cpu{0};
    std::atomic<uint64_t> datagramsSent{0}, bytesSent{0}, datagramsReceived{0}, bytesReceived{0};

    void Run() {
        while (!stop) {
            ENetEvent e;
            // Waits at most 1 ms when idle, which also bounds how long a set stop flag goes
            // unnoticed here.
            int r = enet_host_service(host, &e, 1);
            while (r > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    // The length alone marks a join; stream records are 60 bytes and calls 24, so
                    // they cannot be mistaken for one.
                    if (e.packet->dataLength == 4) {  // join: the group number
                        int g = 0;
                        std::memcpy(&g, e.packet->data, 4);
                        // Stored plus one so that group 0 differs from the null of a peer that has
                        // not joined. Packets from such a peer are dropped.
                        e.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(g + 1));
                        groups[static_cast<size_t>(g)].push_back(e.peer);
                    } else if (e.peer->data) {
                        auto g = reinterpret_cast<uintptr_t>(e.peer->data) - 1;
                        for (ENetPeer* p : groups[g]) {
                            if (p == e.peer) continue;
                            // Channel and reliable flag carry over, so streams stay unreliable on
                            // channel 1 and calls reliable on channel 0.
                            ENetPacket* copy =
                                enet_packet_create(e.packet->data, e.packet->dataLength,
                                                   e.packet->flags & ENET_PACKET_FLAG_RELIABLE);
                            enet_peer_send(p, e.channelID, copy);
                            sent.fetch_add(1, std::memory_order_relaxed);
                        }
                    }
                    // ENet hands a received packet over to the application, which has to free it.
                    enet_packet_destroy(e.packet);
                }
                // Takes events already queued without touching the socket, so the forwards of a
                // whole batch go out together in the flush below.
                r = enet_host_check_events(host, &e);
            }
            enet_host_flush(host);
            cpu = ThreadCpu();
            datagramsSent = host->totalSentPackets;
            bytesSent = host->totalSentData;
            datagramsReceived = host->totalReceivedPackets;
            bytesReceived = host->totalReceivedData;
        }
    }
};

void BareEnetEcho(benchmark::State& state) {
    RaiseFileLimit();
    const double streamInterval = 1.0 / static_cast<double>(state.range(0));
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    BareServer server;
    // Room for the 800 clients and 16 spare peers, with two channels and no bandwidth limits.
    server.host = enet_host_create(&address, kRooms * kPerRoom + 16, 2, 0, 0);
    if (!server.host) {
        state.SkipWithError("cannot bind");
        return;
    }
    // The port the system chose, read before the server thread takes over the host.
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
        uint64_t count = 0, streams = 0;
        std::vector<Member> members;
        for (int room = thread; room < kRooms; room += kThreads) {
            for (int i = 0; i < kPerRoom; ++i) {
                Member m;
                m.group = room;
                // A host of its own gives each client its own socket, so traffic of different
                // clients never shares a datagram. The null address means it accepts no
                // connections.
                m.host = enet_host_create(nullptr, 1, 2, 0, 0);
                ENetAddress to{};
                enet_address_set_host_ip(&to, "127.0.0.1");
                to.port = port;
                // Only starts the handshake; servicing the host completes it and raises the
                // connect event.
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
                            // Only stream records travel on channel 1.
                            if (e.channelID == 1) ++streams;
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
            // The 0.3 s lead gives the join packets time to arrive. Streams are staggered within
            // the interval: at 10 Hz member 10 gets 0.137 mod 0.1, so 0.037 s.
            members[i].nextStream = Now() + 0.3 + std::fmod(jitter, streamInterval);
            members[i].nextCall = Now() + 0.3 + std::fmod(jitter, kCallInterval);
        }
        ++ready;
        // One buffer serves all sends, as enet_packet_create copies the data. The first 8 bytes
        // hold the send time and the rest stays zero.
        uint8_t record[60] = {};
        uint8_t call[24] = {};
        while (!stop) {
            double now = Now();
            for (Member& m : members) {
                if (now >= m.nextStream) {
                    std::memcpy(record, &now, 8);
                    enet_peer_send(m.peer, 1, enet_packet_create(record, sizeof record, 0));
                    m.nextStream += streamInterval;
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
            // Sends the notice at once and raises no local event, so the host can be destroyed
            // right after.
            enet_peer_disconnect_now(m.peer, 0);
            enet_host_destroy(m.host);
        }
        results.Add(latencies, count, streams);
    };

    for (auto _ : state) {
        MeasureWindow(
            state, run, streamInterval, drive, [&] { return server.sent.load(); },
            [&] { return server.cpu.load(); },
            [&] {
                return Wire{server.datagramsSent.load(), server.bytesSent.load(),
                            server.datagramsReceived.load(), server.bytesReceived.load()};
            });
    }
    // The clients are already joined here. Run must have ended before its host is destroyed.
    server.stop = true;
    serverThread.join();
    enet_host_destroy(server.host);
}

// Three runs each, side by side; loopback latency on a shared machine is noisy, so the medians
// are the numbers to compare.
// The argument is the stream rate per client (Hz).
BENCHMARK(BareEnetEcho)
    ->Arg(10)
    ->Arg(30)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RoomServerRelay)
    ->Arg(10)
    ->Arg(30)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
