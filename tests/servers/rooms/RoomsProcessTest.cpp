// `kx rooms` as a real process on loopback, with two UDP clients.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/Client.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "tests/support/RoomsProcess.h"

namespace {

struct Calls : net::ClientListener {
    std::vector<net::RemoteCall> calls;
    std::vector<net::DisconnectCause> disconnects;
    void OnRemoteCall(const net::RemoteCall& c) override { calls.push_back(c); }
    void OnDisconnected(net::DisconnectCause cause) override { disconnects.push_back(cause); }
};

// Runs `kx rooms` with the given flags to its end; returns the exit code and its stderr.
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& flags) {
    int err[2];
    if (pipe(err) != 0) return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        // The pointers refer to the strings in flags, which stay alive until execv replaces the
        // process image. The array has to end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(KX_BINARY), const_cast<char*>("rooms")};
        for (const std::string& f : flags) argv.push_back(const_cast<char*>(f.c_str()));
        argv.push_back(nullptr);
        execv(KX_BINARY, argv.data());
        // Reached only if execv fails. The code 127 cannot be taken for the expected 2, and _exit
        // skips the exit handlers and buffered output copied from the test process.
        _exit(127);
    }
    // The parent has to give up its write end, or the read loop below would never see the end of
    // the stream.
    close(err[1]);
    std::string text;
    char buf[256];
    // Reads to the end before waiting: a child that filled the pipe with nobody reading would
    // block and never exit.
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and gives -1, which no caller expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Each case has to end by itself, since RunToEnd has no time limit: a server that accepted the
// flag would keep it reading. The port 99999 is above the largest one, 65535, and counting line
// breaks holds the message to a single line.
TEST(RoomsProcess, BadFlagsGiveOneLineAndExitCode2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--listen", "nonsense"},           {"--listen", "127.0.0.1:99999"}, {"--idle-timeout", "0"},
        {"--max-clients-per-address", "0"}, {"--memory-budget", "0.5"},      {"--no-such-flag"},
    };
    for (const auto& flags : cases) {
        auto [code, text] = RunToEnd(flags);
        EXPECT_EQ(code, 2) << flags[0];
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(RoomsProcess, TwoClientsMeetInARoomAndTalk) {
    kxtest::RoomsProcess server(KX_BINARY, "e2e-1");
    ASSERT_NE(server.Port(), 0) << "banner: " << server.Banner();

    auto makeClient = [&](const std::string& name, const std::string& version) {
        net::ClientSettings settings;
        settings.appVersion = version;
        auto client = std::make_unique<net::Client>(
            std::make_unique<net::UdpClientTransport>("127.0.0.1", server.Port()), settings);
        client->SetNickname(name);
        return client;
    };
    auto host = makeClient("host", "e2e-1");
    auto guest = makeClient("guest", "e2e-1");
    auto stranger = makeClient("stranger", "e2e-0");
    Calls hostCalls, guestCalls, strangerCalls;
    host->AddListener(hostCalls);
    guest->AddListener(guestCalls);
    stranger->AddListener(strangerCalls);

    // The clients make progress only through Service(), so all three are pumped even when the
    // condition concerns one; a message from guest to host needs both ends. It gives up after 5000
    // rounds of at least a millisecond, and the final done() decides the result.
    auto runUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            host->Service();
            guest->Service();
            stranger->Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };

    host->Connect();
    guest->Connect();
    stranger->Connect();
    ASSERT_TRUE(runUntil([&] { return host->IsConnected() && guest->IsConnected(); }));
    ASSERT_TRUE(runUntil([&] { return !strangerCalls.disconnects.empty(); }));
    EXPECT_EQ(strangerCalls.disconnects[0], net::DisconnectCause::InvalidVersion);

    net::RoomOptions options;
    options.customProperties = net::Table{{"GameMode", "TDM"}};
    host->CreateRoom("e2e", options);
    ASSERT_TRUE(runUntil([&] { return host->InRoom(); }));
    guest->JoinRoom("e2e");
    // The guest's own join and the host's news of it arrive separately, so both are awaited before
    // the room is inspected.
    ASSERT_TRUE(runUntil([&] { return guest->InRoom() && host->Players().size() == 2; }));
    EXPECT_EQ(guest->Room()->properties.GetString("GameMode"), "TDM");
    EXPECT_EQ(guest->MasterActor(), host->LocalActor());

    guest->Rpc(5, "Hello", net::RpcTarget::Others, net::Array{net::Value("from guest")});
    ASSERT_TRUE(runUntil([&] { return !hostCalls.calls.empty(); }));
    EXPECT_EQ(hostCalls.calls[0].method, "Hello");
    EXPECT_EQ(hostCalls.calls[0].info.sender, guest->LocalActor());
    EXPECT_GT(host->ServerTime(), 0.0);

    guest->Disconnect();
    host->Disconnect();
    EXPECT_EQ(server.Stop(), 0);
}

TEST(RoomsProcess, StoppingReportsDroppedMessagesAndConnectionsClosedForAbuse) {
    kxtest::RoomsProcess server(KX_BINARY, "e2e-2");
    ASSERT_NE(server.Port(), 0) << "banner: " << server.Banner();
    net::ClientSettings settings;
    settings.appVersion = "e2e-2";
    auto transport = std::make_unique<net::UdpClientTransport>("127.0.0.1", server.Port());
    // The raw pointer is taken before ownership moves into the client. It stays usable as long as
    // the client keeps that transport, and lets the test send bytes the client itself would not
    // produce.
    net::ClientTransport* wire = transport.get();
    net::Client client(std::move(transport), settings);
    Calls calls;
    client.AddListener(calls);
    auto runUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    client.Connect();
    ASSERT_TRUE(runUntil([&] { return client.IsConnected(); }));
    client.LeaveRoom();  // not in a room: refused by the client, nothing sent
    const std::vector<uint8_t> garbage = {0xee, 0x01, 0x02};
    // These bytes go straight to the transport, past the client's own encoding, and the server is
    // expected to answer by closing the connection as a protocol violation.
    for (int i = 0; i < 20; ++i) wire->Send(net::Channel::Reliable, garbage);
    ASSERT_TRUE(runUntil([&] { return !calls.disconnects.empty(); }));
    EXPECT_EQ(calls.disconnects[0], net::DisconnectCause::ProtocolViolation);
    // Locals are destroyed in reverse order, so calls goes before client; removing it first keeps
    // the client from holding a listener that no longer exists.
    client.RemoveListener(calls);

    EXPECT_EQ(server.Stop(), 0);
    // The output is examined after Stop(), because the totals belong to the report made at
    // shutdown.
    EXPECT_NE(server.Output().find(" dropped, "), std::string::npos) << server.Output();
    EXPECT_NE(server.Output().find(", 1 connections closed for abuse"), std::string::npos) << server.Output();
}

}  // namespace
