// Every acknowledged write survives a kill -9 of the server in the middle of a load.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "servers/backend/Backend.h"
#include "servers/backend/Crypto.h"
#include "servers/backend/Server.h"
#include "servers/backend/Storage.h"
#include "tests/servers/backend/Harness.h"
#include "tests/support/PostgresCluster.h"

namespace kxtest {
namespace {

// The test parameter names the storage. The parent and the forked server work from the same
// m_config, so the parent can reopen what the killed child left on disk. m_child is above zero
// only while there is a child that still has to be killed and reaped.
class CrashTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/kx-crash-XXXXXX";
        ASSERT_TRUE(::mkdtemp(templ));
        m_dir = templ;
        m_config.dataDir = m_dir;
        m_config.secretKey = "crash-key";
        // With port 0 the system picks a free port, so parallel runs do not collide. The parent
        // cannot know the number in advance, which is why the child has to report it through a
        // file.
        m_config.port = 0;
        m_config.accessLog = "";
        m_config.emailVerification = false;
        m_config.passwordOpsLimit = 1;
        m_config.passwordMemLimit = 8192;
        if (GetParam() == "postgresql") {
            auto& cluster = PostgresCluster::Shared();
            // gtest still runs TearDown after a skip here. m_child is then still -1, so only the
            // directory is removed.
            if (!cluster.Available()) GTEST_SKIP() << "PostgreSQL not available: " << cluster.Reason();
            m_config.database = cluster.NewDatabase();
            ASSERT_FALSE(m_config.database.empty());
        }
    }
    void TearDown() override {
        // The guard matters beyond tidiness: kill with pid -1 signals all processes the user may
        // signal, and pid 0 signals the caller's whole process group.
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Runs the server in a child process; returns its port.
    int StartChild() {
        const std::string portFile = m_dir + "/port";
        // The child gets its own copy of m_config and m_dir. The test calls this before it creates
        // its writer threads, because fork carries only the calling thread into the child.
        m_child = ::fork();
        if (m_child == 0) {
            backend::Server server;
            // _exit leaves without running the exit handlers and static destructors copied from
            // the test process. The parent sees only that the child ended and does not look at the
            // code.
            if (!server.Start(m_config)) ::_exit(3);
            {
                // The inner scope closes the stream, which flushes the number to the file before
                // the rename publishes it.
                std::ofstream out(portFile + ".tmp");
                out << server.Port();
            }
            // A rename within one directory is atomic, so the parent finds either no file or a
            // complete one. Without it, a half-written 41873 could be read as the valid port 418.
            std::filesystem::rename(portFile + ".tmp", portFile);
            while (true) ::pause();
        }
        // 1000 attempts with a 10 ms sleep give the server about ten seconds to start.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::ifstream in(portFile);
            int port = 0;
            if (in >> port && port > 0) return port;
            int status = 0;
            // WNOHANG returns 0 while the child is alive. If it has already exited, this call
            // reaps it, and m_child must be cleared because the system may reuse that pid before
            // TearDown.
            if (::waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On a timeout m_child stays set, so TearDown still kills the child that did not report.
        return -1;
    }

    std::string m_dir;
    backend::Config m_config;
    pid_t m_child = -1;
};

INSTANTIATE_TEST_SUITE_P(Storage, CrashTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(CrashTest, AcknowledgedWritesSurviveKillNine) {
    const int port = StartChild();
    ASSERT_GT(port, 0) << "the backend child did not start";
    constexpr int kWriters = 4;
    std::vector<std::string> sessions(kWriters);
    std::vector<std::string> ids(kWriters);
    {
        httplib::Client client("127.0.0.1", port);
        for (int w = 0; w < kWriters; ++w) {
            const std::string login = "writer" + std::to_string(w);
            const auto reg =
                client.Post("/kx_Register.php",
                            EncodeForm({{"name", login},
                                        {"nick", login},
                                        {"password", "secret1"},
                                        {"hash", backend::RequestHash({login, "secret1"}, "crash-key")}}),
                            "application/x-www-form-urlencoded");
            ASSERT_TRUE(reg && reg->body == "success");
            const auto login1 =
                client.Post("/kx_Login.php", EncodeForm({{"name", login}, {"password", "secret1"}}),
                            "application/x-www-form-urlencoded");
            ASSERT_TRUE(login1);
            // The sign-in reply is separated by bars. Field 8 is the account id used for the final
            // query and field 15 is the session that each save must carry, hence at least 16
            // fields.
            const auto fields = Split(login1->body, '|');
            ASSERT_GE(fields.size(), 16u);
            ids[w] = fields[8];
            sessions[w] = fields[15];
        }
    }
    // Each writer saves kills = 1, 2, 3, ... and remembers the last acknowledged value.
    std::vector<int> acked(kWriters, 0);
    std::atomic<int> total{0};
    std::atomic<bool> stop{false};
    std::atomic<int> running{kWriters};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value because the loop goes on changing its own copy while the thread
        // runs. The shared vectors and counters are captured by reference and outlive the threads,
        // which are joined below.
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(5, 0);
            const std::string login = "writer" + std::to_string(w);
            for (int i = 1; !stop; ++i) {
                const auto reply =
                    client.Post("/kx_DataBase.php",
                                EncodeForm({{"kills", std::to_string(i)},
                                            {"deaths", "0"},
                                            {"score", std::to_string(i * 10)},
                                            {"name", login},
                                            {"typ", "1"},
                                            {"hash", backend::RequestHash({login}, "crash-key")},
                                            {"session", sessions[w]}}),
                                "application/x-www-form-urlencoded");
                // After the kill the pending request fails and ends the loop here, before acked is
                // touched. A value therefore enters acked only once its success reply has been
                // read.
                if (!reply || reply->body != "success") break;
                // Plain ints are enough: each thread writes only its own element, and the main
                // thread reads them after the joins.
                acked[w] = i;
                ++total;
            }
            // This lets the main thread stop waiting if the writers all give up before reaching
            // 400 saves.
            --running;
        });
    }
    // Kill the server once the load is well under way.
    while (total < 400 && running > 0) std::this_thread::yield();
    // This has to be EXPECT and not ASSERT: returning here would destroy joinable threads, which
    // terminates the whole test program.
    EXPECT_GE(total.load(), 400) << "the writers stopped before the kill";
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
    // The child is already reaped, so TearDown must not signal this pid again.
    m_child = -1;
    stop = true;
    for (auto& t : writers) t.join();

    std::string error;
    backend::Config config = m_config;
    // The child resolved its own copy of the settings, so the parent has to resolve one too before
    // it opens the same storage directly, without a server in between.
    ASSERT_TRUE(backend::ResolveConfig(config, error)) << error;
    auto reopened = backend::Backend::Create(config, error);
    ASSERT_TRUE(reopened) << error;
    auto connection = reopened->GetStorage().Acquire();
    for (int w = 0; w < kWriters; ++w) {
        const auto result =
            connection->Run("SELECT kills, score FROM accounts WHERE id = ?", {std::stoll(ids[w])});
        ASSERT_EQ(result.rows.size(), 1u);
        const int64_t kills = result.rows[0].Int(0);
        // The one write in flight at the kill may or may not have landed; none acknowledged is lost.
        EXPECT_GE(kills, acked[w]) << "writer " << w;
        // If the last acknowledged save was 120, the row may hold 120 or 121. It holds 121 when
        // the save was committed but the kill came before its reply was read.
        EXPECT_LE(kills, acked[w] + 1) << "writer " << w;
        // Kills and score travel in one request, so 121 kills must come with a score of 1210. Any
        // other pair would mean that half a save was stored.
        EXPECT_EQ(result.rows[0].Int(1), kills * 10);
    }
}

}  // namespace
}  // namespace kxtest
