/*
 * Lends database connections to requests and wraps their work in transactions. Open picks the
 * database from the URL; Acquire hands out an idle connection, opens one while the pool has room,
 * or waits, and the Lease's destructor gives it back. Transaction begins in its constructor and
 * rolls back in its destructor unless Commit succeeded, so the lease must outlive it. RunBatched
 * passes a job to a group writer created on first use.
 */
#include "servers/backend/Storage.h"

#include "servers/backend/GroupWriter.h"
#include "servers/backend/PostgresStorage.h"
#include "servers/backend/SqliteStorage.h"
#include "servers/backend/Text.h"

namespace backend {

int64_t SqlRow::Int(size_t i) const {
    const auto& column = m_columns.at(i);
    if (!column) return 0;
    return ParseInt(*column).value_or(0);
}

std::unique_ptr<Storage> Storage::Open(const std::string& url, const StorageOptions& options,
                                       std::string& error) {
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return OpenPostgres(url, options, error);
    std::string path = url;
    // The prefix is 7 characters long, so sqlite:data.db opens data.db.
    if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
    return OpenSqlite(path, options, error);
}

Storage::Lease::~Lease() {
    if (m_connection) m_owner->Release(std::move(m_connection));
}

Storage::Storage(size_t poolSize, size_t groupWriters) : m_poolSize(poolSize), m_groupWriters(groupWriters) {}

Storage::~Storage() {
    StopGroup();
}

void Storage::StopGroup() {
    std::lock_guard lock(m_groupMutex);
    m_group.reset();
}

bool Storage::RunBatched(const std::function<void()>& job) {
    GroupWriter* group = nullptr;
    {
        std::lock_guard lock(m_groupMutex);
        if (!m_group) m_group = std::make_unique<GroupWriter>([this] { return Connect(); }, m_groupWriters);
        group = m_group.get();
    }
    // Called outside the lock so that concurrent jobs can share a batch. StopGroup must not run
    // meanwhile, as it destroys the group.
    return group->Run(job);
}

Storage::Lease Storage::Acquire() {
    if (Connection* batch = BatchConnection()) return Lease(*batch);
    std::unique_lock lock(m_mutex);
    while (true) {
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(connection));
        }
        if (m_open < m_poolSize) {
            // The slot is counted before unlocking, so threads connecting at once cannot exceed
            // the pool size, and a slow connect does not block the others.
            ++m_open;
            lock.unlock();
            try {
                return Lease(*this, Connect());
            } catch (...) {
                std::lock_guard relock(m_mutex);
                // Gives the slot back and wakes one waiter, which can then try to connect itself.
                --m_open;
                m_available.notify_one();
                throw;
            }
        }
        m_available.wait(lock);
    }
}

void Storage::Release(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(connection));
    m_available.notify_one();
}

Transaction::Transaction(Connection& connection, bool write) : m_connection(connection) {
    m_connection.Begin(write);
}

Transaction::~Transaction() {
    if (m_done) return;
    try {
        m_connection.Rollback();
    } catch (const StorageError&) {
        // The connection reports its own failure; nothing more to undo here.
    }
}

std::optional<SqlRow> Transaction::One(std::string_view sql, const SqlParams& params) {
    auto result = m_connection.Run(sql, params);
    if (result.rows.empty()) return std::nullopt;
    return std::move(result.rows.front());
}

void Transaction::Commit() {
    m_connection.Commit();
    // Set after the call, so a commit that throws still gets rolled back by the destructor.
    m_done = true;
}

}  // namespace backend
