#include "servers/backend/PasswordHasher.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace backend {

namespace {

constexpr size_t kMaxMessage = 128 * 1024;  // a password of a whole request body, and more
constexpr char kHash = 'H';
constexpr char kVerify = 'V';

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
    prctl(PR_SET_PDEATHSIG, SIGKILL);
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
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the channel stays open: no listening socket or database outlives the server here.
        ::dup2(pair[1], 3);
        ::close_range(4, ~0U, 0);
        HelperMain(3);
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        Give({}, false);
        return std::nullopt;
    }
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
        do {
            n = ::recv(helper->fd, reply.data(), reply.size(), 0);
        } while (n < 0 && errno == EINTR);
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
