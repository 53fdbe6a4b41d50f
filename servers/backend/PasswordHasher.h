#pragma once
// Argon2id runs in helper processes of their own, at most `concurrency` at once. Memory-hard
// hashing maps, faults in and unmaps tens of MiB per run; in the server's own address space that
// stalls every other thread of the server for tens of milliseconds at a time. The helpers are
// this program started again in helper mode (on first use), do nothing but hash, and end when the
// pool goes (or the server dies).
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servers/backend/Crypto.h"

namespace backend {

class PasswordHasher {
public:
    explicit PasswordHasher(int concurrency) : m_limit(concurrency) {}
    ~PasswordHasher();  // ends and reaps the helpers
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // Empty when no hash could be made (out of memory, no helper).
    std::string Hash(std::string_view password, const PasswordCost& cost);
    // Nothing when the check could not run; a wrong password is false.
    std::optional<bool> Verify(std::string_view password, const std::string& hash);
    // Hashes and checks begun so far.
    int64_t Runs() const;

private:
    struct Helper {
        int fd = -1;
        pid_t pid = -1;
    };
    // Waits for a free helper, forking one while fewer than the limit exist.
    std::optional<Helper> Take();
    void Give(Helper helper, bool healthy);
    std::optional<std::string> Ask(const std::string& request);

    int m_limit;
    int m_count = 0;  // helpers alive, idle or busy
    int64_t m_runs = 0;
    std::vector<Helper> m_idle;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
};

}  // namespace backend
