#pragma once
// A fixed set of threads taking jobs from one queue. A lane may bound its queue and how long a
// job may wait for a thread: a job that cannot start in time is handed to `expired` instead of
// `run`, so the caller can answer at once rather than let the client wait.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "servers/backend/HttpFront.h"

namespace backend {

struct FrontConnection;  // the front's, held by the job while it runs

struct LaneJob {
    FrontConnection* connection = nullptr;
    HttpRequest request;
    int64_t queuedMs = 0;  // steady clock
};

class WorkLane {
public:
    struct Limits {
        int threads = 1;
        size_t maxQueued = 0;   // 0: unbounded
        int64_t maxWaitMs = 0;  // 0: jobs wait as long as it takes
        int nice = 0;           // > 0: the threads yield the processor to the rest of the server
    };
    using Run = std::function<void(LaneJob&)>;
    WorkLane(const Limits& limits, Run run, Run expired);
    ~WorkLane();  // drops the jobs still queued and joins the threads
    WorkLane(const WorkLane&) = delete;
    WorkLane& operator=(const WorkLane&) = delete;

    // False when the queue is full (the job is left with the caller).
    bool Push(LaneJob& job);
    // Hands every job that waited longer than maxWaitMs to `expired`, on the caller's thread.
    void Expire(int64_t nowMs);

private:
    void Loop();

    Limits m_limits;
    Run m_run;
    Run m_expired;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LaneJob> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

int64_t SteadyMs();

}  // namespace backend
