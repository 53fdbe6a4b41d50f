#pragma once
// Sign-in throttling and the bound on concurrent password hashing.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

// Counts failures per key ("account:<login>", "address:<ip>") within a window; a key that
// reaches its limit is locked out until the window ends. Thread-safe; memory is bounded.
class Throttle {
public:
    explicit Throttle(int64_t lockoutSeconds) : m_lockout(lockoutSeconds) {}
    bool IsLocked(const std::string& key, int limit, int64_t now);
    void RecordFailure(const std::string& key, int64_t now);
    void Clear(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        int64_t windowStart = 0;
    };
    void Prune(int64_t now);

    int64_t m_lockout;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

// Argon2id is memory-hard on purpose; this bounds how many run at once.
class PasswordGate {
public:
    explicit PasswordGate(int concurrency) : m_free(concurrency) {}
    class Pass {
    public:
        explicit Pass(PasswordGate& gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        PasswordGate& m_gate;
    };

private:
    int m_free;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

}  // namespace backend
