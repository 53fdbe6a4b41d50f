#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/http/HttpSystem.h"

namespace {

struct Caller : eng::Behaviour {};

}  // namespace

// A task awaits a request that the world's client advances from its frame loop.
TEST(HttpSystem, TaskAwaitsAReplyPolledByTheFrameLoop) {
    httplib::Server server;
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("IP|1.0", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    std::string body;
    bool done = false;
    {
        eng::World world({.name = "http", .echoToConsole = false});
        eng::WorldScope scope(world);
        auto& caller = world.CreateGameObject("caller").AddComponent<Caller>();
        auto task = [&]() -> eng::Task {
            auto request = http::Get("http://127.0.0.1:" + std::to_string(port) + "/hello");
            co_await http::Await(request);
            body = request->GetReply().body;
            done = true;
        };
        caller.StartTask(task());
        for (int i = 0; i < 2000 && !done; ++i) {
            world.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }  // the world and its client go first, so the server has no open connection to wait for
    server.stop();
    thread.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(body, "IP|1.0");
}
