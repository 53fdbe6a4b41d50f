/*
 * Runs http::Client against a real HTTP server in the same process, so requests and replies cross
 * a loopback socket. Get or Post returns a shared request handle, and the test thread then repeats
 * Wait and Poll until Done() is true and the reply can be read. The server answers on other
 * threads, and its /slow route parks the handler, so a test can cancel, drop or shut down while a
 * transfer is surely in flight. The cases keep HTTP errors, which carry a status and a body, apart
 * from network errors, which carry a message instead.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/http/Client.h"
#include "platform/http/Form.h"

namespace {

// A small server on 127.0.0.1 with an ephemeral port, running on its own thread.
class TestServer {
public:
    TestServer() {
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string decoded;
            // httplib keeps params in a multimap sorted by key, so this part of the echo comes out
            // in alphabetical order, while req.body above it keeps the order in which the fields
            // were sent.
            for (const auto& [key, value] : req.params) decoded += key + "=" + value + "\n";
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body + "\n" + decoded,
                            "text/plain");
        });
        m_server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("IP|1.0", "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such script", "text/plain");
        });
        m_server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The handler stays here until Release(). The flag is checked under the mutex before
            // sleeping, so a Release() that came before the request is not lost and the handler
            // passes straight through.
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            res.set_content("late", "text/plain");
        });
        // Binding happens before the thread starts, so the port is known and Url() works as soon
        // as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only reaches a server that is already running.
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~TestServer() {
        // A handler still parked in /slow would keep the server from finishing, and join() would
        // then hang. Opening the gate has to come before stop().
        Release();
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    bool Entered() {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    // Started in the constructor's body, not in its initialiser list, so the mutex, condition
    // variable and flags declared below already exist when a handler first uses them.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
};

// Polls as a frame loop would, with a bound so that a fault fails the test instead of hanging.
template <typename Pred>
bool PollUntil(http::Client& client, Pred pred) {
    // The predicate is tested before the first Wait, so a condition that already holds costs no
    // poll. The call after the loop picks up what the 800th round achieved.
    for (int i = 0; i < 800 && !pred(); ++i) {
        client.Wait(25);
        client.Poll();
    }
    return pred();
}

}  // namespace

TEST(HttpClient, PostSendsFieldsInOrderPercentEncodedFromUtf8) {
    TestServer server;
    http::Client client;
    http::Form form;
    form.Add("name", "Jos\xC3\xA9 \xC3\x91")
        .Add("a&b", "x=y+z")
        .Add("kills", 12)
        .Add("multiemail", true)
        .Add("empty", "");
    auto request = client.Post(server.Url("/echo"), form);
    ASSERT_TRUE(PollUntil(client, [&] { return request->Done(); }));

    const http::Reply& reply = request->GetReply();
    EXPECT_FALSE(reply.Failed()) << reply.error;
    EXPECT_EQ(reply.status, 200);
    // The body must match byte for byte: a space becomes +, so a literal + has to become %2B, and
    // & and = inside names or values become %26 and %3D. The integer 12 is sent as text, true as
    // 1, and the empty field keeps its name and equals sign.
    EXPECT_EQ(reply.body,
              "application/x-www-form-urlencoded\n"
              "name=Jos%C3%A9+%C3%91&a%26b=x%3Dy%2Bz&kills=12&multiemail=1&empty=\n"
              // The server's own decoding gets the original UTF-8 text back.
              "a&b=x=y+z\nempty=\nkills=12\nmultiemail=1\nname=Jos\xC3\xA9 \xC3\x91\n");
}

TEST(HttpClient, StatusDecidesTheHttpErrorFlagAndKeepsTheBody) {
    struct Case {
        const char* path;
        long status;
        bool httpError;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"/hello", 200, false, "IP|1.0", ""},
        {"/missing", 404, true, "no such script", "HTTP/1.1 404 Not Found"},
        {"/broken", 500, true, "oops", "HTTP/1.1 500 Internal Server Error"},
    };
    TestServer server;
    http::Client client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = client.Get(server.Url(c.path));
        int calls = 0;
        // The callback is handed the finished request, so Done() must already be true inside it.
        // The counter catches a callback that runs twice over the many polls.
        request->OnDone([&](const http::Request& done) {
            ++calls;
            EXPECT_TRUE(done.Done());
        });
        ASSERT_TRUE(PollUntil(client, [&] { return request->Done(); }));
        const http::Reply& reply = request->GetReply();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.httpError, c.httpError);
        EXPECT_FALSE(reply.networkError);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.error, c.error);
    }
    // The same client served the three requests in turn, and none of them may still be counted
    // once it has completed.
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST(HttpClient, CallbackSetAfterCompletionRunsAtOnce) {
    TestServer server;
    http::Client client;
    auto request = client.Get(server.Url("/hello"));
    ASSERT_TRUE(PollUntil(client, [&] { return request->Done(); }));
    std::string seen;
    // No Poll follows, so the text can only be there if OnDone ran the callback before returning.
    request->OnDone([&](const http::Request& done) { seen = done.GetReply().body; });
    EXPECT_EQ(seen, "IP|1.0");
}

TEST(HttpClient, RefusedConnectionIsANetworkError) {
    // A bound socket that never listens: loopback refuses connections to it.
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    // The port was left at zero in bind, so the kernel picked one. getsockname reads it back in
    // network byte order, hence the ntohs below.
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/kx_Login.php";

    http::Client client;
    auto request = client.Post(url, http::Form().Add("name", "ann"));
    // The result is stored instead of asserted here, because a failing ASSERT returns from the
    // test and would leave the socket open. The socket stays bound while polling so that no other
    // process can listen on that port.
    const bool done = PollUntil(client, [&] { return request->Done(); });
    ::close(sock);
    ASSERT_TRUE(done);
    const http::Reply& reply = request->GetReply();
    EXPECT_TRUE(reply.networkError);
    EXPECT_FALSE(reply.httpError);
    // No HTTP response arrived, so there is no status to report. Callers have to look at
    // networkError, since httpError stays false.
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error.empty());
}

TEST(HttpClient, ReplyBeyondTheSizeBoundIsANetworkError) {
    TestServer server;
    http::ClientOptions options;
    options.maxReplyBytes = 4;  // "IP|1.0" is six bytes
    http::Client client(options);
    auto request = client.Get(server.Url("/hello"));
    ASSERT_TRUE(PollUntil(client, [&] { return request->Done(); }));
    const http::Reply& reply = request->GetReply();
    EXPECT_TRUE(reply.networkError);
    // An oversized reply is dropped whole: the caller does not get the first four bytes.
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.error, "Reply larger than 4 bytes");
}

TEST(HttpClient, MalformedUrlFailsAsNetworkErrorOnPoll) {
    http::Client client;
    auto request = client.Get("kx_Login.php");
    // Even a hopeless URL yields a handle that is not done yet, which leaves the caller time to
    // attach a callback before the failure is delivered through Poll.
    EXPECT_FALSE(request->Done());
    ASSERT_TRUE(PollUntil(client, [&] { return request->Done(); }));
    EXPECT_TRUE(request->GetReply().networkError);
}

TEST(HttpClient, OwnerGivingUpOnASlowServerDropsTheTransferWithoutCallback) {
    enum class How { Cancel, DropHandle };
    for (How how : {How::Cancel, How::DropHandle}) {
        SCOPED_TRACE(how == How::Cancel ? "cancel" : "drop handle");
        TestServer server;
        http::Client client;
        auto request = client.Get(server.Url("/slow"));
        bool called = false;
        request->OnDone([&](const http::Request&) { called = true; });
        // Waiting for the handler to be entered proves that the request reached the server, so
        // what follows acts on a running transfer and not on one still waiting to connect.
        ASSERT_TRUE(PollUntil(client, [&] { return server.Entered(); }));
        EXPECT_EQ(client.ActiveCount(), 1u);

        // A weak handle shows who owns the request. After the reset below it must have expired, so
        // the client may not keep a running request alive by itself.
        std::weak_ptr<http::Request> watch = request;
        if (how == How::Cancel) {
            request->Cancel();
            // Cancel completes the request at once, with no Poll in between, yet the callback must
            // stay silent, as the check at the end shows.
            EXPECT_TRUE(request->Done());
            EXPECT_TRUE(request->GetReply().networkError);
            EXPECT_EQ(request->GetReply().error, "Request cancelled");
        } else {
            request.reset();
            EXPECT_TRUE(watch.expired());
        }
        // A single Poll has to be enough for the client to let go of the abandoned transfer.
        client.Poll();
        EXPECT_EQ(client.ActiveCount(), 0u);
        // The server answering later reaches nobody.
        server.Release();
        for (int i = 0; i < 5; ++i) client.Poll();
        EXPECT_FALSE(called);
    }
}

TEST(HttpClient, ShuttingDownFailsRequestsInFlight) {
    TestServer server;
    auto client = std::make_unique<http::Client>();
    auto request = client->Get(server.Url("/slow"));
    std::string error;
    std::shared_ptr<http::Request> retry;
    // unique_ptr::reset empties the pointer before it destroys the object, so client-> inside the
    // callback would dereference null during shutdown. The plain reference still names the client
    // being destroyed.
    http::Client& shuttingDown = *client;
    // Unlike Cancel, shutdown does run the callback, from within the client's destructor. A
    // request started at that moment must come back as a valid handle that has already failed with
    // the same error, not as null or as one that waits forever.
    request->OnDone([&](const http::Request& done) {
        error = done.GetReply().error;
        retry = shuttingDown.Get(server.Url("/hello"));
    });
    ASSERT_TRUE(PollUntil(*client, [&] { return server.Entered(); }));
    client.reset();
    EXPECT_TRUE(request->Done());
    EXPECT_TRUE(request->GetReply().networkError);
    EXPECT_EQ(error, "HTTP client shut down");
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->Done());
    EXPECT_EQ(retry->GetReply().error, "HTTP client shut down");
}

TEST(HttpClient, CallbackMayStartTheNextRequest) {
    TestServer server;
    http::Client client;
    std::shared_ptr<http::Request> second;
    auto first = client.Get(server.Url("/hello"));
    first->OnDone([&](const http::Request&) { second = client.Get(server.Url("/missing")); });
    // second stays null until the first request's callback has run, so it is tested before it is
    // dereferenced.
    ASSERT_TRUE(PollUntil(client, [&] { return second && second->Done(); }));
    EXPECT_EQ(second->GetReply().status, 404);
}

TEST(HttpClient, ACallbackThatThrowsDoesNotStopTheClient) {
    TestServer server;
    http::Client client;
    auto first = client.Get(server.Url("/hello"));
    first->OnDone([](const http::Request&) { throw std::runtime_error("owner failed"); });
    bool thrown = false;
    // Written out instead of using PollUntil, because the exception leaves through Poll and
    // PollUntil would let it end the test. The request must still become done although its
    // callback threw.
    for (int i = 0; i < 800 && !first->Done(); ++i) {
        client.Wait(25);
        try {
            client.Poll();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    auto second = client.Get(server.Url("/hello"));
    ASSERT_TRUE(PollUntil(client, [&] { return second->Done(); }));
    EXPECT_EQ(second->GetReply().body, "IP|1.0");
}
