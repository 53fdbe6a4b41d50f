#pragma once
// Private: group commit. Writer threads, each with a connection of its own, take the write jobs
// queued while their last commit ran and run them in one transaction, each job's own
// transactions as savepoints inside it. A job returns only after the commit that holds its
// changes (or with false when they are gone), so nothing is acknowledged before it is durable.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "servers/backend/Storage.h"

namespace backend {

// Makes Storage::Acquire() on this thread hand out connection (null: the pool again).
void SetBatchConnection(Connection* connection);
Connection* BatchConnection();

class GroupWriter {
public:
    using Connect = std::function<std::unique_ptr<Connection>()>;
    // Opens the first writer's connection (throws StorageError when it cannot); more writers, up
    // to `writers`, open theirs when the load asks for them.
    GroupWriter(const Connect& connect, size_t writers);
    ~GroupWriter();  // runs what is queued, then joins
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    bool Run(const std::function<void()>& job);

private:
    struct Job {
        const std::function<void()>* run = nullptr;
        bool done = false;
        bool ok = false;
        std::condition_variable finished;  // one per job: no herd of waiters woken per commit
    };
    static constexpr size_t kMaxGroup = 256;
    static constexpr std::chrono::nanoseconds kMinLinger = std::chrono::microseconds(50);
    static constexpr std::chrono::nanoseconds kMaxLinger = std::chrono::milliseconds(1);

    void Loop(Connection& connection);
    void AddWriter();
    static void RunGroup(Connection& connection, std::vector<Job*>& group);

    Connect m_connect;
    size_t m_maxWriters;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job*> m_queue;
    bool m_stop = false;
    size_t m_writers = 1;  // started, the one that failed to connect excepted
    size_t m_idle = 0;     // waiting for jobs
    std::vector<std::unique_ptr<Connection>> m_connections;  // the first writer's
    std::vector<std::thread> m_threads;
};

}  // namespace backend
