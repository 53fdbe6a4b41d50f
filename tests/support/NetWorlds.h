#pragma once
// Several peers in one process: a host with N worlds, each with a NetworkSystem on one
// in-process hub, a fixed frame time, seeded random streams, captured logs and a throw-away
// content root for templates and scenes.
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

namespace kxtest {

struct NetWorldsOptions {
    std::string appVersion = "test-1";
    double dt = 1.0 / 64.0;  // binary-friendly, so clocks add up exactly
    uint64_t seed = 1;
    net::LinkSettings link{0.02, 0.0, 0.0};
    bool pauseDeliveryOnJoin = false;
    // Defaults to the engine's and the network adapter's components.
    std::shared_ptr<const eng::ComponentRegistry> registry;
    // Called for each new world before its first frame (scene sources, extra systems).
    std::function<void(eng::World&)> setUp;
    // Another wire for the peers (UDP to a real server, say) in place of the hub; `afterStep`
    // then lets real time pass between frames.
    std::function<std::unique_ptr<net::ClientTransport>()> makeTransport;
    std::function<void()> afterStep;
};

class NetWorlds {
public:
    explicit NetWorlds(NetWorldsOptions options = {});
    ~NetWorlds();
    NetWorlds(const NetWorlds&) = delete;
    NetWorlds& operator=(const NetWorlds&) = delete;

    // A new peer named "peer<index>", its log captured. Returns its index.
    int AddPeer();
    size_t Count() const { return m_peers.size(); }
    eng::World& World(int i) const;
    net::NetworkSystem& Net(int i) const;
    net::Client& Client(int i) const { return Net(i).GetClient(); }
    // The peer's hub link (only when the peers are on the hub).
    net::HubTransport& Link(int i) const;
    net::InProcessHub& Hub() { return *m_hub; }
    eng::Host& Host() { return m_host; }
    const NetWorldsOptions& Options() const { return m_options; }

    // Runs `f` with world i current (for the static facades game code uses).
    template <typename F>
    decltype(auto) In(int i, F&& f) {
        eng::WorldScope scope(World(i));
        return f();
    }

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
    NetWorldsOptions m_options;
    std::filesystem::path m_root, m_content;
    std::unique_ptr<net::InProcessHub> m_hub;
    eng::Host m_host;
    std::vector<std::unique_ptr<Peer>> m_peers;
    double m_hubTime = 0;
};

}  // namespace kxtest
