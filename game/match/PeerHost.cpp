/*
 * Drives several networked worlds in one process from a single clock. The constructor settles the
 * component registry and content directory, then ties the hub to the host's clock. Each added peer
 * gets its own world, transport and network system, and is reached afterwards by its index. The
 * connect and room calls send a request, then keep stepping all peers until the client's state
 * shows the result or the frames run out.
 */
#include "game/match/PeerHost.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/engine/Registry.h"
#include "platform/net/engine/NetComponents.h"

struct PeerHost::Peer {
    eng::World* world = nullptr;
    net::NetworkSystem* net = nullptr;
    net::HubTransport* link = nullptr;  // owned by the client
    core::CaptureLogSink* log = nullptr;
};

namespace {

std::shared_ptr<const eng::ComponentRegistry> DefaultRegistry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    net::RegisterNetComponents(*reg);
    return reg;
}

}  // namespace

PeerHost::PeerHost(PeerHostOptions options) : m_options(std::move(options)) {
    if (!m_options.registry) m_options.registry = DefaultRegistry();
    if (m_options.contentRoot.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-peers-XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the writable string. m_root is set only on this
        // path, which is how the destructor knows the directory is its own.
        if (mkdtemp(pattern.data())) m_root = pattern;
        m_content = m_root / "content";
        std::filesystem::create_directories(m_content / "templates");
        std::filesystem::create_directories(m_content / "scenes");
        std::filesystem::create_directories(m_content / "assets");
    } else {
        m_content = m_options.contentRoot;
    }
    net::ServiceSettings service;
    service.appVersion = m_options.appVersion;
    m_hub = std::make_unique<net::InProcessHub>(service, m_options.seed);
    m_host.AddTicker([this](double now) {
        // The hub takes elapsed time while the host reports total time: at 1/64 and then 2/64 it
        // is given 1/64 twice.
        m_hub->Step(now - m_hubTime);
        m_hubTime = now;
    });
}

PeerHost::~PeerHost() {
    // The host (and with it every world and client) goes before the hub: see the member order.
    std::error_code ec;
    // With a caller's contentRoot m_root stays empty and nothing is deleted. The error_code
    // overload keeps a failed removal from throwing a filesystem error out of the destructor.
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
}

int PeerHost::AddPeer() {
    int index = static_cast<int>(m_peers.size());
    eng::WorldOptions o;
    o.name = m_options.namePrefix + std::to_string(index);
    o.seed = core::DeriveSeed(m_options.seed, static_cast<uint64_t>(index));
    o.fixedDeltaTime = 1.0 / 64.0;
    o.contentRoot = m_options.contentRoot.empty() ? m_content : m_options.contentRoot;
    o.registry = m_options.registry;
    o.echoToConsole = m_options.echoToConsole;
    if (!m_options.dataRoot.empty()) o.dataDir = m_options.dataRoot / o.name;
    // Runs after the defaults so its changes win. A changed name also becomes the nickname and
    // user id below, but dataDir was already built from the old one.
    if (m_options.configure) m_options.configure(index, o);
    eng::World& world = m_host.CreateWorld(o);
    auto peer = std::make_unique<Peer>();
    peer->world = &world;
    peer->log = &world.CaptureLog();
    std::unique_ptr<net::ClientTransport> transport;
    if (m_options.makeTransport) {
        transport = m_options.makeTransport();
    } else {
        auto hubLink = m_hub->CreateTransport(m_options.link);
        // Taken before the move, since hubLink is empty afterwards. On the makeTransport path link
        // stays null, which Link() reports by throwing.
        peer->link = hubLink.get();
        transport = std::move(hubLink);
    }
    net::ClientSettings settings;
    settings.appVersion = m_options.appVersion;
    settings.pauseDeliveryOnJoin = m_options.pauseDeliveryOnJoin;
    {
        eng::WorldScope scope(world);
        peer->net = &net::NetworkSystem::Install(world, std::move(transport), settings);
        peer->net->GetClient().SetNickname(o.name);
        peer->net->GetClient().SetUserId("id-" + o.name);
        if (m_options.setUp) m_options.setUp(world);
    }
    // Stored last, so setUp must use the world it is handed: World(index) would still throw.
    m_peers.push_back(std::move(peer));
    return index;
}

eng::World& PeerHost::World(int i) const {
    return *m_peers.at(static_cast<size_t>(i))->world;
}

net::NetworkSystem& PeerHost::Net(int i) const {
    return *m_peers.at(static_cast<size_t>(i))->net;
}

net::HubTransport& PeerHost::Link(int i) const {
    net::HubTransport* link = m_peers.at(static_cast<size_t>(i))->link;
    if (!link) throw std::logic_error("these peers are not on the hub");
    return *link;
}

void PeerHost::Step(int frames) {
    for (int f = 0; f < frames; ++f) {
        m_host.Step(m_options.dt);
        if (m_options.afterStep) m_options.afterStep();
    }
}

// Tests before each frame and once after the last, so a condition already true costs no frame, and
// maxFrames 0 just evaluates it. The default 600 frames at 1/64 s span 9.375 s.
bool PeerHost::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int f = 0; f < maxFrames; ++f) {
        if (done()) return true;
        Step();
    }
    return done();
}

bool PeerHost::Connect(int i) {
    if (!Client(i).Connect()) return false;
    return RunUntil([&] { return Client(i).IsConnected(); });
}

// Connects first if needed; that wait and the room wait each have their own 600 frames. False
// means a request was refused at once or the state was not reached in time.
bool PeerHost::CreateRoom(int i, const std::string& room, const net::RoomOptions& options) {
    if (!Client(i).IsConnected() && !Connect(i)) return false;
    if (!In(i, [&] { return Client(i).CreateRoom(room, options); })) return false;
    return RunUntil([&] { return Client(i).InRoom(); });
}

bool PeerHost::JoinRoom(int i, const std::string& room, const std::string& password) {
    if (!Client(i).IsConnected() && !Connect(i)) return false;
    if (!In(i, [&] { return Client(i).JoinRoom(room, password); })) return false;
    return RunUntil([&] { return Client(i).InRoom(); });
}

void PeerHost::WriteContent(const std::string& relativePath, const std::string& text) {
    std::filesystem::path path = m_content / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> PeerHost::LogLines(int i, core::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& line : m_peers.at(static_cast<size_t>(i))->log->Lines()) {
        if (line.level >= level) out.push_back(line.text);
    }
    return out;
}
