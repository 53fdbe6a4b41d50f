/*
 * Keeps failure counts per key in one map behind one mutex: RecordFailure feeds them, IsLocked and
 * Delay read them, Clear forgets a key. A window starts at a key's first failure and later
 * failures do not move it. Expired entries go when a query meets them or when Prune runs.
 */
#include "servers/backend/Guards.h"

#include <algorithm>

namespace backend {

namespace {
constexpr size_t kMaxEntries = 100000;
}

bool Throttle::IsLocked(const std::string& key, int limit, int64_t now) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return false;
    if (now - it->second.windowStart >= m_window) {
        m_entries.erase(it);
        return false;
    }
    return it->second.failures >= limit;
}

int64_t Throttle::Delay(const std::string& key, int freeFailures, int64_t maxDelay, int64_t now) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.failures < freeFailures) return 0;
    if (now - it->second.windowStart >= m_window) {
        m_entries.erase(it);
        return 0;
    }
    // The cap keeps the shift in range. With 3 free failures, the fifth gives 2 doublings: 4
    // seconds counted from the last failure, if maxDelay allows.
    const int doublings = std::min(it->second.failures - freeFailures, 30);
    const int64_t wait = std::min<int64_t>(maxDelay, int64_t{1} << doublings);
    return std::max<int64_t>(0, it->second.lastFailure + wait - now);
}

void Throttle::RecordFailure(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    // Pruning before the insert keeps the map at kMaxEntries or below.
    if (m_entries.size() >= kMaxEntries) Prune(now);
    Entry& entry = m_entries[key];
    if (entry.failures == 0 || now - entry.windowStart >= m_window) {
        entry.failures = 0;
        entry.windowStart = now;
    }
    ++entry.failures;
    entry.lastFailure = now;
}

void Throttle::Clear(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}

// The caller must hold m_mutex.
void Throttle::Prune(int64_t now) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (now - it->second.windowStart >= m_window) {
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // Still full (a flood of fresh keys): start over rather than grow without bound.
    if (m_entries.size() >= kMaxEntries) m_entries.clear();
}

}  // namespace backend
