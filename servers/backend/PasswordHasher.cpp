#include "servers/backend/PasswordHasher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace backend {

namespace {

constexpr size_t kMaxMessage = 128 * 1024;  // a password of a whole request body, and more
constexpr char kHash = 'H';
constexpr char kVerify = 'V';
constexpr int kChannelFd = 3;
constexpr const char* kHelperVariable = "KX_PASSWORD_HELPER";
constexpr int kReplyTimeoutSeconds = 60;  // far above any hash; a stuck helper is ended

void PutNumber(std::string& out, uint64_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

uint64_t GetNumber(const char* at) {
    uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The helper: one request at a time, each answered with one message; ends at end of input.
[[noreturn]] void HelperMain(int fd) {
    // Nothing else of the server's stays open here; the helper ends when the channel closes,
    // which it does when the server goes, however it goes.
    ::close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    if (!CryptoInit()) _exit(1);
    setpriority(PRIO_PROCESS, 0, 10);  // the server's own threads go first
    std::string buffer(kMaxMessage, '\0');
    while (true) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) _exit(0);
        const std::string_view message(buffer.data(), static_cast<size_t>(n));
        std::string reply = "+";  // never empty: an empty read means the channel is gone
        if (message.size() >= 17 && message[0] == kHash) {
            const PasswordCost cost{GetNumber(message.data() + 1),
                                    static_cast<size_t>(GetNumber(message.data() + 9))};
            reply += HashPassword(message.substr(17), cost);
        } else if (message.size() >= 9 && message[0] == kVerify) {
            const size_t length = static_cast<size_t>(GetNumber(message.data() + 1));
            if (length <= message.size() - 9) {
                const std::string hash(message.substr(9 + length));
                reply += VerifyPassword(message.substr(9, length), hash) ? "1" : "0";
            }
        }
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) _exit(0);
    }
}

// A helper is this same program started anew (a fork of a threaded server could inherit locks
// held by other threads): it becomes the helper here, before main runs.
const bool kIsHelper = [] {
    const char* channel = std::getenv(kHelperVariable);
    if (channel && std::strcmp(channel, "1") == 0) HelperMain(kChannelFd);
    return false;
}();

pid_t SpawnHelper(int channel) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel, kChannelFd);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kHelperVariable, std::strlen(kHelperVariable)) != 0) variables.emplace_back(*e);
    variables.push_back(std::string(kHelperVariable) + "=1");
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    char name[] = "kx-password-helper";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

PasswordHasher::~PasswordHasher() {
    std::lock_guard lock(m_mutex);
    for (Helper& helper : m_idle) {
        ::close(helper.fd);
        waitpid(helper.pid, nullptr, 0);
    }
}

int64_t PasswordHasher::Runs() const {
    std::lock_guard lock(m_mutex);
    return m_runs;
}

std::optional<PasswordHasher::Helper> PasswordHasher::Take() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] { return !m_idle.empty() || m_count < m_limit; });
    ++m_runs;
    if (!m_idle.empty()) {
        Helper helper = m_idle.back();
        m_idle.pop_back();
        return helper;
    }
    ++m_count;
    lock.unlock();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        Give({}, false);
        return std::nullopt;
    }
    // Only the channel is passed on (every other descriptor is close-on-exec), so no listening
    // socket or database connection outlives the server in a helper.
    const pid_t pid = SpawnHelper(pair[1]);
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        Give({}, false);
        return std::nullopt;
    }
    const timeval timeout{kReplyTimeoutSeconds, 0};
    setsockopt(pair[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return Helper{pair[0], pid};
}

void PasswordHasher::Give(Helper helper, bool healthy) {
    {
        std::lock_guard lock(m_mutex);
        if (healthy) {
            m_idle.push_back(helper);
        } else {
            --m_count;
        }
    }
    if (!healthy && helper.fd >= 0) {
        ::close(helper.fd);
        ::kill(helper.pid, SIGKILL);  // it may be stuck rather than gone
        waitpid(helper.pid, nullptr, 0);
    }
    m_wake.notify_one();
}

std::optional<std::string> PasswordHasher::Ask(const std::string& request) {
    if (request.size() > kMaxMessage) return std::nullopt;
    auto helper = Take();
    if (!helper) return std::nullopt;
    std::string reply(kMaxMessage, '\0');
    ssize_t n = -1;
    if (::send(helper->fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        n = ::recv(helper->fd, reply.data(), reply.size(), 0);  // times out rather than hang
    }
    // A helper that went away (killed for its memory, say) is replaced on the next request.
    Give(*helper, n > 0);
    if (n <= 0) return std::nullopt;
    return reply.substr(1, static_cast<size_t>(n) - 1);
}

std::string PasswordHasher::Hash(std::string_view password, const PasswordCost& cost) {
    std::string request(1, kHash);
    PutNumber(request, cost.opsLimit);
    PutNumber(request, cost.memLimit);
    request.append(password);
    return Ask(request).value_or("");
}

std::optional<bool> PasswordHasher::Verify(std::string_view password, const std::string& hash) {
    std::string request(1, kVerify);
    PutNumber(request, password.size());
    request.append(password);
    request.append(hash);
    auto reply = Ask(request);
    if (!reply) return std::nullopt;
    return *reply == "1";
}

}  // namespace backend
