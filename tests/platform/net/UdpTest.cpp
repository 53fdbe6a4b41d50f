/*
 * Checks the UDP layer over loopback: how address text is split into host and port, what a client
 * reports when nothing answers, and how a server fails on a port already taken. The socket tests
 * start a server with default settings and read back the port it got, so they depend on no fixed
 * port number.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/Client.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "platform/net/udp/UdpServer.h"

namespace net {
namespace {

TEST(Udp, ParseHostPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:5056", true, "127.0.0.1", 5056},
        {"localhost:1", true, "localhost", 1},
        {"127.0.0.1:0", false, "", 0},  // 0 only where an ephemeral port is meant
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {":5056", false, "", 0},
        {"127.0.0.1:50x6", false, "", 0},
        {"127.0.0.1", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(ParseHostPort(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    std::string host;
    uint16_t port = 7;
    // Port 0 passes only because of the final argument. The variable starts at 7, so reading 0
    // afterwards proves that the parser wrote it.
    EXPECT_TRUE(ParseHostPort("127.0.0.1:0", host, port, true));
    EXPECT_EQ(port, 0);
}

struct Causes : ClientListener {
    std::vector<DisconnectCause> causes;
    void OnDisconnected(DisconnectCause c) override { causes.push_back(c); }
};

TEST(Udp, NobodyListeningEndsInConnectFailed) {
    // A port that was free a moment ago: bind one, note it, let it go.
    uint16_t port = 0;
    {
        UdpServer probe({}, {});
        std::string error;
        ASSERT_TRUE(probe.Start(error)) << error;
        port = probe.Port();
    }
    UdpLinkSettings quick;
    // Kept short so that the attempt gives up well within the loop below, which allows 3000 rounds
    // of at least 1 ms each.
    quick.idleTimeout = 0.3;
    Client client(std::make_unique<UdpClientTransport>("127.0.0.1", port, quick), {});
    Causes causes;
    client.AddListener(causes);
    client.Connect();
    for (int i = 0; i < 3000 && causes.causes.empty(); ++i) {
        client.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Comparing with a list of one also catches a second cause reported by the same Service call.
    EXPECT_EQ(causes.causes, std::vector{DisconnectCause::ConnectFailed});
    EXPECT_EQ(client.State(), ClientState::Disconnected);
    // The listener is declared after the client and so is destroyed first; unless removed, the
    // client would outlive it.
    client.RemoveListener(causes);
}

TEST(Udp, ListeningTwiceOnOnePortFailsWithAReason) {
    UdpServer first({}, {});
    std::string error;
    ASSERT_TRUE(first.Start(error));
    UdpServerSettings same;
    same.port = first.Port();
    // The first server lives to the end of the test, so its port is still held here.
    UdpServer second(same, {});
    EXPECT_FALSE(second.Start(error));
    EXPECT_NE(error.find(std::to_string(first.Port())), std::string::npos) << error;
}

}  // namespace
}  // namespace net
