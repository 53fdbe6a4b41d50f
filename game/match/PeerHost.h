#pragma once
// N peers in one process: one eng::World per peer, each with its network system on one shared
// in-process hub (or on another wire, such as UDP to a real `kx rooms`), stepped in lock-step at
// a fixed frame and seeded, so the same seed replays the same match. `kx play`, the multi-peer
// tests and the match benchmarks all run on it.
//
//   PeerHost host({.seed = 7});
//   int a = host.AddPeer(), b = host.AddPeer();
//   host.CreateRoom(a, "room"); host.JoinRoom(b, "room");
//   host.Step(60);                      // one second at the default 1/64 s frame
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/Host.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/net/InProcessHub.h"
#include "platform/net/engine/NetworkSystem.h"

struct PeerHostOptions {
    std::string appVersion = "test-1";
    double dt = 1.0 / 64.0;  // binary-friendly, so clocks add up exactly
    uint64_t seed = 1;
    net::LinkSettings link{0.02, 0.0, 0.0};
    bool pauseDeliveryOnJoin = false;
    // Defaults to the engine's and the network adapter's components.
    std::shared_ptr<const eng::ComponentRegistry> registry;
    // The content every world reads; empty: a throw-away root that WriteContent fills.
    std::filesystem::path contentRoot;
    // When set, each peer keeps its settings and credentials under <dataRoot>/<peer name>.
    std::filesystem::path dataRoot;
    // Peer names are "<namePrefix><index>".
    std::string namePrefix = "peer";
    // Lines at or above this level of every peer also go to the console.
    bool echoToConsole = false;
    // Adjusts each peer's world options before the world is made (its data directory, say).
    std::function<void(int index, eng::WorldOptions&)> configure;
    // Called for each new world before its first frame (scene sources, extra systems).
    std::function<void(eng::World&)> setUp;
    // Another wire for the peers (UDP to a real server, say) in place of the hub; `afterStep`
    // then lets real time pass between frames.
    std::function<std::unique_ptr<net::ClientTransport>()> makeTransport;
    std::function<void()> afterStep;
};

class PeerHost {
public:
    explicit PeerHost(PeerHostOptions options = {});
    ~PeerHost();
    PeerHost(const PeerHost&) = delete;
    PeerHost& operator=(const PeerHost&) = delete;

    // A new peer named "<prefix><index>" (nickname the same), its log captured. Returns its index.
    int AddPeer();
    size_t Count() const { return m_peers.size(); }
    eng::World& World(int i) const;
    net::NetworkSystem& Net(int i) const;
    net::Client& Client(int i) const { return Net(i).GetClient(); }
    // The peer's hub link (only when the peers are on the hub).
    net::HubTransport& Link(int i) const;
    net::InProcessHub& Hub() { return *m_hub; }
    eng::Host& Host() { return m_host; }
    const PeerHostOptions& Options() const { return m_options; }
    double Now() const { return m_host.Now(); }

    // Runs `f` with world i current (for the static facades game code uses).
    template <typename F>
    decltype(auto) In(int i, F&& f) {
        eng::WorldScope scope(World(i));
        return f();
    }

    // One lock-step frame of every peer (the hub first), `frames` times.
    void Step(int frames = 1);
    // Steps until `done` holds, at most `maxFrames`; returns whether it holds.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600);

    // Connects peer i and waits for the welcome.
    bool Connect(int i);
    // Peer i creates (or joins) the room and waits until it is in it.
    bool CreateRoom(int i, const std::string& room, const net::RoomOptions& options = {});
    bool JoinRoom(int i, const std::string& room, const std::string& password = {});

    // Templates and scenes under the content root (JSON text).
    void WriteContent(const std::string& relativePath, const std::string& text);
    const std::filesystem::path& ContentRoot() const { return m_content; }

    // Log lines of peer i at or above `level`.
    std::vector<std::string> LogLines(int i, core::LogLevel level = core::LogLevel::Warning) const;

private:
    struct Peer;
    PeerHostOptions m_options;
    std::filesystem::path m_root, m_content;
    std::unique_ptr<net::InProcessHub> m_hub;
    eng::Host m_host;
    std::vector<std::unique_ptr<Peer>> m_peers;
    double m_hubTime = 0;
};
