#include "servers/backend/GroupWriter.h"

#include <algorithm>

namespace backend {

namespace {

// The connection a job sees: its transactions become savepoints of the shared one. A job's
// release is sent together with the next savepoint, one round trip instead of two.
class SavepointConnection final : public Connection {
public:
    explicit SavepointConnection(Connection& shared) : m_shared(shared) {}
    SqlResult Run(std::string_view sql, const SqlParams& params) override {
        return m_shared.Run(sql, params);
    }
    void RunScript(std::string_view sql) override { m_shared.RunScript(sql); }
    void Begin(bool) override {
        m_shared.RunScript(m_releasePending ? "RELEASE SAVEPOINT job; SAVEPOINT job" : "SAVEPOINT job");
        m_releasePending = false;
        ++m_open;
    }
    void Commit() override {
        // What a committed savepoint holds stays whether it is released now or later.
        if (m_open > 1) {
            m_shared.RunScript("RELEASE SAVEPOINT job");
        } else {
            m_releasePending = true;
        }
        --m_open;
    }
    void Rollback() override {
        if (m_open == 0) return;
        --m_open;
        if (m_shared.InTransaction()) m_shared.RunScript("ROLLBACK TO SAVEPOINT job; RELEASE SAVEPOINT job");
    }
    bool InTransaction() const override { return m_shared.InTransaction(); }
    Dialect Kind() const override { return m_shared.Kind(); }
    // Rolls back what the job left open (it threw, say).
    void EndJob() {
        try {
            while (m_open > 0) Rollback();
        } catch (const StorageError&) {
            m_open = 0;  // the shared transaction is broken; the writer sees it
        }
    }
    // The shared transaction began anew: no savepoint of an earlier job is left in it.
    void Restart() {
        m_open = 0;
        m_releasePending = false;
    }

private:
    Connection& m_shared;
    int m_open = 0;
    bool m_releasePending = false;
};

bool TryBegin(Connection& connection) {
    try {
        connection.Begin(true);
        return true;
    } catch (const StorageError&) {
        return false;
    }
}

void Abandon(Connection& connection) {
    try {
        connection.Rollback();
    } catch (const StorageError&) {
        // The connection reports its own failure; the jobs are failed already.
    }
}

}  // namespace

namespace {
thread_local Connection* t_batchConnection = nullptr;
}  // namespace

void SetBatchConnection(Connection* connection) {
    t_batchConnection = connection;
}

Connection* BatchConnection() {
    return t_batchConnection;
}

GroupWriter::GroupWriter(const Connect& connect, size_t writers)
    : m_connect(connect), m_maxWriters(std::max<size_t>(1, writers)) {
    m_connections.push_back(connect());
    m_threads.emplace_back([this, c = m_connections.back().get()] { Loop(*c); });
}

void GroupWriter::AddWriter() {
    // Called with m_mutex held; the connection opens on the new thread, not the caller's.
    m_threads.emplace_back([this] {
        std::unique_ptr<Connection> connection;
        try {
            connection = m_connect();
        } catch (const StorageError&) {
            std::lock_guard lock(m_mutex);
            --m_writers;
            m_maxWriters = std::max<size_t>(1, m_writers);  // the writers there are carry on
            return;
        }
        Loop(*connection);
    });
    ++m_writers;
}

GroupWriter::~GroupWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
}

bool GroupWriter::Run(const std::function<void()>& job) {
    Job entry;
    entry.run = &job;
    std::unique_lock lock(m_mutex);
    m_queue.push_back(&entry);
    // Writers are added while every one is busy committing, up to the bound: a quiet server
    // keeps one connection, a loaded one overlaps its commits.
    if (m_idle == 0 && m_writers < m_maxWriters && !m_stop) AddWriter();
    m_wake.notify_one();
    entry.finished.wait(lock, [&] { return entry.done; });
    return entry.ok;
}

void GroupWriter::Loop(Connection& connection) {
    std::vector<Job*> group;
    size_t lastGroup = 0;
    std::chrono::nanoseconds lastCommit{0};
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty()) return;  // stopping and nothing left
            auto take = [&] {
                while (!m_queue.empty() && group.size() < kMaxGroup) {
                    group.push_back(m_queue.front());
                    m_queue.pop_front();
                }
            };
            take();
            // The clients of the last group were just answered and are sending their next
            // writes: a moment's wait lets them join this commit instead of waiting for the next
            // one. The wait is a fraction of a commit, so it pays for itself when commits are
            // slow (a disk flush) and costs next to nothing when they are quick.
            const size_t expected = std::min(kMaxGroup, lastGroup + group.size());
            const auto linger = std::clamp<std::chrono::nanoseconds>(lastCommit / 2, kMinLinger, kMaxLinger);
            const auto until = std::chrono::steady_clock::now() + linger;
            while (!m_stop && group.size() < expected &&
                   m_wake.wait_until(lock, until, [&] { return m_stop || !m_queue.empty(); }))
                take();
        }
        const auto start = std::chrono::steady_clock::now();
        RunGroup(connection, group);
        lastCommit = std::chrono::steady_clock::now() - start;
        lastGroup = group.size();
        {
            std::lock_guard lock(m_mutex);
            for (Job* job : group) {
                job->done = true;
                job->finished.notify_one();
            }
        }
        group.clear();
    }
}

void GroupWriter::RunGroup(Connection& connection, std::vector<Job*>& group) {
    if (!TryBegin(connection)) return;  // every job stays failed
    SavepointConnection jobs(connection);
    size_t first = 0;  // the first job in the open transaction
    for (size_t i = 0; i < group.size(); ++i) {
        SetBatchConnection(&jobs);
        try {
            (*group[i]->run)();
        } catch (...) {
            // The job reports its own errors; nothing may escape into the other jobs.
        }
        SetBatchConnection(nullptr);
        jobs.EndJob();
        group[i]->ok = true;
        if (!connection.InTransaction()) {
            // A hard error ended or broke the shared transaction: the jobs in it are lost.
            Abandon(connection);
            jobs.Restart();
            for (size_t k = first; k <= i; ++k) group[k]->ok = false;
            first = i + 1;
            if (i + 1 < group.size() && !TryBegin(connection)) {
                for (size_t k = first; k < group.size(); ++k) group[k]->ok = false;
                return;
            }
        }
    }
    if (first == group.size()) return;
    try {
        connection.Commit();
    } catch (const StorageError&) {
        for (size_t k = first; k < group.size(); ++k) group[k]->ok = false;
        Abandon(connection);
    }
}

}  // namespace backend
