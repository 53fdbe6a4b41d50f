#pragma once
// Sign-in throttling.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

// Counts failures per key ("pair:<login>|<ip>", "account:<login>", "address:<ip>") within a
// window. A key can be locked at a limit (until the window ends), or delayed: past its free
// failures, each failure doubles the wait before the next check, from 1 s up to a cap.
// Thread-safe; memory is bounded.
class Throttle {
public:
    explicit Throttle(int64_t windowSeconds) : m_window(windowSeconds) {}
    bool IsLocked(const std::string& key, int limit, int64_t now);
    // Seconds still to wait before the key's next check; 0 when it may go ahead.
    int64_t Delay(const std::string& key, int freeFailures, int64_t maxDelay, int64_t now);
    void RecordFailure(const std::string& key, int64_t now);
    void Clear(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        int64_t windowStart = 0;
        int64_t lastFailure = 0;
    };
    void Prune(int64_t now);

    int64_t m_window;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace backend
