// The client against `kx backend` as a separate process, over real HTTP on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginPro.h"
#include "tests/game/account/AccountWorld.h"

namespace {

class BackendProcess {
public:
    explicit BackendProcess(const std::filesystem::path& dir) {
        const std::filesystem::path config = dir / "backend.json";
        std::ofstream(config) << R"({"email_verification": false, "access_log": "", "password_ops_limit": 1,
                                     "password_mem_limit": 8192})";
        int out[2];
        if (::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execl(KX_BINARY, KX_BINARY, "backend", "--port", "0", "--data", dir.c_str(), "--config",
                    config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line names the address: "kx backend: serving on http://127.0.0.1:<port>/".
        FILE* stream = ::fdopen(out[0], "r");
        char line[512] = {};
        if (stream && std::fgets(line, sizeof line, stream)) {
            const std::string text = line;
            const size_t at = text.find("http://");
            if (at != std::string::npos) m_url = text.substr(at, text.find_last_not_of("\r\n") + 1 - at);
        }
        if (stream) std::fclose(stream);
        std::ifstream key(dir / "secret_key");
        std::getline(key, m_key);
    }
    ~BackendProcess() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    const std::string& Url() const { return m_url; }
    const std::string& Key() const { return m_key; }

private:
    pid_t m_pid = -1;
    std::string m_url;
    std::string m_key;
};

}  // namespace

TEST(BackendProcess, RegistersSignsInAndSavesOverLoopback) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-backend-proc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    {
        BackendProcess server(dir);
        ASSERT_EQ(server.Url().rfind("http://127.0.0.1:", 0), 0u) << server.Url();
        ASSERT_FALSE(server.Key().empty());
        kxtest::AccountWorld world(server.Url(), server.Key());
        world.OpenLogin();
        ASSERT_TRUE(world.WaitIdle());
        kx_LoginPro* login = world.Login();
        EXPECT_TRUE(login->GuestAllowed());
        login->SinUp("remote", "Remote", "secret1", "");
        world.StepFrames(1);
        ASSERT_TRUE(world.StepUntil([&] { return !login->isRequesting; }));
        EXPECT_EQ(login->LogTextValue(), "Register success!");
        login->Login("remote", "secret1");
        world.StepFrames(1);
        ASSERT_TRUE(world.StepUntil([&] { return !login->isRequesting && login->isLogin; }));
        kx_DataBase* db = world.DataBase();
        ASSERT_TRUE(db->SaveData(42, 2, 1));
        ASSERT_TRUE(world.StepUntil([&] { return !db->IsRunningTask(); }));
        EXPECT_TRUE(world.World().CaptureLog().Contains("<color=green>User data save!</color>"));
        EXPECT_EQ(db->LocalUser->Score, 42);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
