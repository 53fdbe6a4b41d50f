/*
 * Starts the server with its standard output on a pipe and learns the port from the first line
 * printed. The constructor waits for that line, Stop requests an orderly exit and collects further
 * output, and the destructor kills a child not yet reaped. m_exited marks a reaped child, whose
 * pid must not be signalled again.
 */
#include "tests/support/RoomsProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kxtest {

RoomsProcess::RoomsProcess(const std::string& binary, const std::string& appVersion,
                           const std::vector<std::string>& extraFlags) {
    std::vector<std::string> args{binary, "rooms", "--listen", "127.0.0.1:0", "--app-version", appVersion};
    args.insert(args.end(), extraFlags.begin(), extraFlags.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held this write end, reads would not see end of file after the child exits.
    close(out[1]);
    m_out = out[0];
    m_banner = ReadLine(10000);
    const std::string prefix = "kx rooms: listening on 127.0.0.1:";
    if (m_banner.rfind(prefix, 0) == 0) {
        try {
            m_port = static_cast<uint16_t>(std::stoi(m_banner.substr(prefix.size())));
        } catch (const std::exception&) {
            m_port = 0;
        }
    }
}

RoomsProcess::~RoomsProcess() {
    if (m_pid > 0 && !m_exited) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
}

int RoomsProcess::Stop() {
    if (m_pid <= 0 || m_exited) return -1;
    kill(m_pid, SIGTERM);
    // Polls up to 1000 times, 10 ms apart, so about ten seconds.
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            for (std::string line; !(line = ReadLine(100)).empty();) m_output += line + "\n";
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The timeout restarts for each byte; on timeout or end of file the text gathered so far is
// returned.
std::string RoomsProcess::ReadLine(int timeoutMs) {
    std::string line;
    char c = 0;
    while (true) {
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0 || read(m_out, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

}  // namespace kxtest
