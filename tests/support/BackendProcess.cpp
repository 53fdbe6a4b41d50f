/*
 * Runs the backend binary as a child process and learns its address from the first line it prints.
 * The constructor writes a config file, forks, blocks until that line arrives and then reads the
 * key file; Stop() ends the child, and the destructor calls it too.
 */
#include "tests/support/BackendProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace kxtest {

BackendProcess::BackendProcess(const std::string& binary, const std::filesystem::path& dir) : m_dir(dir) {
    const std::filesystem::path config = dir / "backend.json";
    std::ofstream(config) << R"({"email_verification": false, "access_log": "", "password_ops_limit": 1,
                                 "password_mem_limit": 8192})";
    int out[2];
    if (::pipe(out) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(binary.c_str(), binary.c_str(), "backend", "--port", "0", "--data", dir.c_str(), "--config",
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
    // Read after the address line, when the child has come as far as serving.
    std::ifstream key(KeyFile());
    std::getline(key, m_key);
}

BackendProcess::~BackendProcess() {
    Stop();
}

int BackendProcess::Stop() {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, 0);
    // Forgetting the pid makes a second Stop() return -1 instead of signalling a number the system
    // may have reused.
    m_pid = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kxtest
