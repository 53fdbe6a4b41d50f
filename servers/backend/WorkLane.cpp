/*
 * Worker threads sleep on one condition variable and take jobs from the front of a mutex-guarded
 * queue. A job that waited too long reaches the expired callback by one of two ways: Expire
 * removes it while it is still queued, or Loop notices when a thread picks it up. Both callbacks
 * run without the lock, so a slow one does not block Push, and with several threads they can run
 * at the same time.
 */
#include "servers/backend/WorkLane.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace backend {

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WorkLane::WorkLane(const Limits& limits, Run run, Run expired)
    : m_limits(limits), m_run(std::move(run)), m_expired(std::move(expired)) {
    for (int i = 0; i < m_limits.threads; ++i) m_threads.emplace_back([this] { Loop(); });
}

WorkLane::~WorkLane() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock: otherwise a worker between testing the condition and falling asleep
        // could miss the wake-up, and join would hang.
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
}

bool WorkLane::Push(LaneJob& job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_limits.maxQueued > 0 && m_queue.size() >= m_limits.maxQueued) return false;
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WorkLane::Expire(int64_t nowMs) {
    if (m_limits.maxWaitMs <= 0) return;
    std::vector<LaneJob> late;
    {
        std::lock_guard lock(m_mutex);
        // Jobs are queued in arrival order: the late ones are at the front.
        while (!m_queue.empty() && nowMs - m_queue.front().queuedMs > m_limits.maxWaitMs) {
            late.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
    }
    for (auto& job : late) m_expired(job);
}

void WorkLane::Loop() {
    // On Linux a thread id here changes the nice value of that thread alone.
    if (m_limits.nice > 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), m_limits.nice);
    while (true) {
        LaneJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (m_limits.maxWaitMs > 0 && SteadyMs() - job.queuedMs > m_limits.maxWaitMs) {
            m_expired(job);
        } else {
            m_run(job);
        }
    }
}

}  // namespace backend
