// The HTTP front under hostile clients: oversized and malformed heads, requests that trickle,
// too many connections from one address, and a crowd of slow connections and sign-ins while
// "kx_Init" must keep answering at once. Clients are raw sockets from chosen loopback addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "servers/backend/Crypto.h"
#include "servers/backend/Server.h"
#include "tests/servers/backend/Harness.h"
#include "tests/support/BackendFixture.h"

namespace kxtest {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct RawReply {
    int status = 0;
    std::string body;
};

// One TCP connection from a given loopback source address.
class RawConn {
public:
    RawConn(const std::string& source, int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConn() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RawConn(const RawConn&) = delete;
    RawConn& operator=(const RawConn&) = delete;

    bool Ok() const { return m_fd >= 0; }
    bool Send(const std::string& data) {
        return m_fd >= 0 &&
               ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // One reply within the time, or nothing (closed, timed out, unreadable).
    std::optional<RawReply> Read(int timeoutMs) {
        const auto start = Clock::now();
        while (true) {
            const size_t headEnd = m_in.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                RawReply reply;
                reply.status = std::atoi(m_in.c_str() + 9);
                size_t length = 0;
                if (const size_t at = m_in.find("Content-Length: "); at != std::string::npos && at < headEnd)
                    length = std::strtoul(m_in.c_str() + at + 16, nullptr, 10);
                if (m_in.size() >= headEnd + 4 + length) {
                    reply.body = m_in.substr(headEnd + 4, length);
                    m_in.erase(0, headEnd + 4 + length);
                    return reply;
                }
            }
            if (!Fill(timeoutMs - static_cast<int>(MsSince(start)))) return std::nullopt;
        }
    }
    // True when the server closed the connection within the time.
    bool ClosedWithin(int timeoutMs) {
        const auto start = Clock::now();
        while (MsSince(start) < timeoutMs)
            if (!Fill(timeoutMs - static_cast<int>(MsSince(start)))) return m_closed;
        return false;
    }
    std::optional<RawReply> Request(const std::string& request, int timeoutMs = 5000) {
        if (!Send(request)) return std::nullopt;
        return Read(timeoutMs);
    }

private:
    bool Fill(int timeoutMs) {
        if (m_fd < 0 || timeoutMs <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_in.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    std::string m_in;
    bool m_closed = false;
};

std::string Get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string Post(const std::string& path, const std::string& body) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

constexpr const char* kBusy = "Server busy, try again in a moment.";

TEST(FrontTest, RefusesOversizedAndMalformedHeadsAtOnce) {
    BackendFixture fixture;
    ASSERT_TRUE(fixture.Start()) << fixture.Error();
    struct Case {
        const char* fields;
        int status;
    };
    const Case cases[] = {
        {"Content-Length: 10000000000\r\n", 413},  // no body follows: the refusal may not wait for it
        {"Content-Length: 65537\r\n", 413},
        {"Content-Length: 12abc\r\n", 400},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", 400},
        {"Transfer-Encoding: chunked\r\n", 501},
        {"X-Filler: %\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string fields = c.fields;
        if (fields.find('%') != std::string::npos) fields = "X-Filler: " + std::string(20000, 'a') + "\r\n";
        RawConn conn("127.0.0.1", fixture.Port());
        ASSERT_TRUE(conn.Ok());
        const auto start = Clock::now();
        auto reply = conn.Request("POST /kx_Login.php HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n", 2000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_LT(MsSince(start), 2000);
        EXPECT_TRUE(conn.ClosedWithin(3000));
    }
    // A body within the bound, and a refused one on a kept-alive connection, are still answered.
    RawConn conn("127.0.0.1", fixture.Port());
    auto init = conn.Request(Get("/kx_Init.php"));
    ASSERT_TRUE(init);
    EXPECT_EQ(init->body.rfind("127.0.0.1|", 0), 0u);
    auto refused = conn.Request(Post("/kx_Login.php", "name=%ZZ"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
}

TEST(FrontTest, ARequestMustArriveWithinItsDeadlineWhateverItTrickles) {
    BackendFixture fixture;
    backend::Config config = fixture.DefaultConfig();
    config.requestHeadTimeoutMs = 600;
    config.requestBodyTimeoutMs = 600;
    config.requestBodyMsPer64KiB = 200;
    ASSERT_TRUE(fixture.Start(config)) << fixture.Error();

    // A byte every 50 ms would keep any per-read timeout happy for minutes.
    const std::string head = "POST /kx_Login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n";
    RawConn slowHead("127.0.0.1", fixture.Port());
    RawConn slowBody("127.0.0.1", fixture.Port());
    ASSERT_TRUE(slowHead.Send("POST /kx_Login.php HTTP/1.1\r\nX-Slow: "));
    ASSERT_TRUE(slowBody.Send(head));
    const auto start = Clock::now();
    bool headClosed = false;
    bool bodyClosed = false;
    for (size_t i = 0; i < 200 && !(headClosed && bodyClosed); ++i) {
        if (!headClosed) headClosed = !slowHead.Send("a");
        if (!bodyClosed) bodyClosed = !slowBody.Send("a");
        headClosed = headClosed || slowHead.ClosedWithin(25);
        bodyClosed = bodyClosed || slowBody.ClosedWithin(25);
    }
    EXPECT_TRUE(headClosed);
    EXPECT_TRUE(bodyClosed);
    EXPECT_LT(MsSince(start), 4000);

    // A request that arrives in time is answered, however long the connection waited before.
    RawConn patient("127.0.0.1", fixture.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto init = patient.Request(Get("/kx_Init.php"));
    ASSERT_TRUE(init);
    EXPECT_EQ(init->status, 200);
}

TEST(FrontTest, BoundsTheConnectionsOfOneAddress) {
    BackendFixture fixture;
    backend::Config config = fixture.DefaultConfig();
    config.maxConnectionsPerAddress = 8;
    ASSERT_TRUE(fixture.Start(config)) << fixture.Error();
    std::vector<std::unique_ptr<RawConn>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<RawConn>("127.0.0.5", fixture.Port()));
        ASSERT_TRUE(held.back()->Ok());
    }
    // The connection over the bound is answered 503 and closed, without reading a request.
    RawConn extra("127.0.0.5", fixture.Port());
    auto refused = extra.Read(2000);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(extra.ClosedWithin(2000));
    // Another address is served, and so is the first one again once a connection goes.
    RawConn other("127.0.0.6", fixture.Port());
    auto init = other.Request(Get("/kx_Init.php"));
    ASSERT_TRUE(init);
    EXPECT_EQ(init->body.rfind("127.0.0.6|", 0), 0u);
    held.pop_back();
    std::optional<RawReply> again;
    for (int attempt = 0; attempt < 50 && !(again && again->status == 200); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RawConn retry("127.0.0.5", fixture.Port());
        again = retry.Request(Get("/kx_Init.php"), 2000);
    }
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

TEST(FrontTest, InitAnswersAtOnceUnderSlowConnectionsAndASignInCrowd) {
    BackendFixture fixture;
    backend::Config config = fixture.DefaultConfig();
    const backend::Config defaults;  // the deployed cost: 64 MiB per hash
    config.passwordOpsLimit = defaults.passwordOpsLimit;
    config.passwordMemLimit = defaults.passwordMemLimit;
    config.passwordHashConcurrency = 4;
    config.passwordQueue = 8;
    config.passwordWaitMs = 200;
    ASSERT_TRUE(fixture.Start(config)) << fixture.Error();
    const int port = fixture.Port();
    const std::string login = Post("/kx_Login.php", EncodeForm({{"name", "ann"}, {"password", "secret1"}}));
    // A sign-in on its own costs one hash: how long that takes on this machine is the bound below which
    // kx_Init must stay, so a kx_Init that waits behind the hashers is caught on a slow machine too.
    int64_t oneHashMs = 0;
    {
        RawConn conn("127.0.0.1", port);
        const std::string hash = backend::RequestHash({"ann", "secret1"}, fixture.SecretKey());
        auto reg = conn.Request(
            Post("/kx_Register.php",
                 EncodeForm({{"name", "ann"}, {"nick", "Ann"}, {"password", "secret1"}, {"hash", hash}})));
        ASSERT_TRUE(reg);
        ASSERT_EQ(reg->body, "success");
        const auto start = Clock::now();
        auto signIn = conn.Request(login, 10000);
        oneHashMs = MsSince(start);
        ASSERT_TRUE(signIn);
        ASSERT_EQ(signIn->body.rfind("success|", 0), 0u) << signIn->body;
    }

    // 200 slow connections from four addresses: half trickle their head, half their body.
    const std::string head = "POST /kx_Login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n";
    std::vector<std::unique_ptr<RawConn>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawConn>("127.0.0." + std::to_string(10 + i % 4), port));
        ASSERT_TRUE(slow.back()->Ok()) << i;
        ASSERT_TRUE(slow.back()->Send(i % 2 == 1 ? head : "POST /kx_Login.php HTTP/1.1\r\nX-Slow: "));
    }
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        while (!stop) {
            for (size_t i = 0; i < slow.size(); ++i) slow[i]->Send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // 64 clients sign in over and over; each answer is a success or the busy reply.
    std::atomic<int> signedIn{0};
    std::atomic<int> busy{0};
    std::atomic<int> other{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < 64; ++i) {
        crowd.emplace_back([&, i] {
            auto conn = std::make_unique<RawConn>("127.0.1." + std::to_string(1 + i % 4), port);
            while (!stop) {
                auto reply = conn->Request(login, 10000);
                if (!reply) {
                    ++other;
                    conn = std::make_unique<RawConn>("127.0.1." + std::to_string(1 + i % 4), port);
                } else if (reply->body.rfind("success|", 0) == 0) {
                    ++signedIn;
                } else if (reply->body == kBusy) {
                    ++busy;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // as a player retries
                } else {
                    ++other;
                }
            }
        });
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawConn probe("127.0.0.1", port);
    int64_t slowest = 0;
    int answered = 0;
    for (int i = 0; i < 100; ++i) {
        const auto start = Clock::now();
        auto init = probe.Request(Get("/kx_Init.php"), 2000);
        slowest = std::max(slowest, MsSince(start));
        if (init && init->body.rfind("127.0.0.1|", 0) == 0) ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    stop = true;
    trickler.join();
    for (auto& t : crowd) t.join();

    std::printf("slowest kx_Init %lld ms (one hash %lld ms); %d sign-ins, %d busy replies\n",
                static_cast<long long>(slowest), static_cast<long long>(oneHashMs), signedIn.load(),
                busy.load());
    EXPECT_EQ(answered, 100);
    EXPECT_LT(slowest, std::max<int64_t>(50, oneHashMs));
    EXPECT_GT(signedIn.load(), 0);
    EXPECT_GT(busy.load(), 0);  // more sign-ins than the hashers take: some are told to retry
    EXPECT_EQ(other.load(), 0);
}

}  // namespace
}  // namespace kxtest
