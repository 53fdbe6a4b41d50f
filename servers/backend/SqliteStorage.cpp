#include "servers/backend/SqliteStorage.h"

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace backend {

namespace {

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, int busyTimeoutMs, std::mutex& writeLock)
        : m_writeLock(writeLock) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw StorageError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
        // WAL keeps readers off the writer's back; NORMAL sync in WAL mode keeps every commit
        // across a crash of the process (only a power loss can cost the last commits).
        RunScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteConnection() override {
        for (auto& [sql, stmt] : m_cache) sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    SqlResult Run(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = Prepare(sql);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt))
            throw StorageError("parameter count mismatch");
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            const SqlValue& v = params[i];
            int rc = SQLITE_OK;
            if (v.IsNull()) {
                rc = sqlite3_bind_null(stmt, index);
            } else if (v.IsInt()) {
                rc = sqlite3_bind_int64(stmt, index, v.Int());
            } else {
                rc = sqlite3_bind_text(stmt, index, v.Text().data(), static_cast<int>(v.Text().size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) throw StorageError(sqlite3_errmsg(m_db));
        }
        SqlResult result;
        const int columns = sqlite3_column_count(stmt);
        while (true) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string message = sqlite3_errmsg(m_db);
                sqlite3_reset(stmt);
                throw StorageError(message);
            }
            std::vector<std::optional<std::string>> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
            result.rows.emplace_back(std::move(row));
        }
        result.affected = sqlite3_changes(m_db);
        sqlite3_reset(stmt);
        return result;
    }

    void RunScript(std::string_view sql) override {
        char* message = nullptr;
        const std::string text(sql);
        if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string error = message ? message : "script failed";
            sqlite3_free(message);
            throw StorageError(error);
        }
    }

    // Writers of this process queue on a mutex rather than in SQLite's sleeping busy handler,
    // which can starve a writer for seconds under load; the busy timeout still covers other processes.
    void Begin(bool write) override {
        if (m_batch) {
            Run("SAVEPOINT job", {});
            m_jobOpen = true;
            return;
        }
        if (write) {
            m_writeHeld = std::unique_lock(m_writeLock);
            try {
                RunScript("BEGIN IMMEDIATE");
            } catch (...) {
                m_writeHeld = {};
                throw;
            }
        } else {
            RunScript("BEGIN");
        }
    }
    void Commit() override {
        if (m_batch) {
            Run("RELEASE job", {});
            m_jobOpen = false;
            return;
        }
        RunScript("COMMIT");
        m_writeHeld = {};
    }
    void Rollback() override {
        if (m_batch) {
            if (m_jobOpen && !sqlite3_get_autocommit(m_db)) {
                Run("ROLLBACK TO job", {});
                Run("RELEASE job", {});
            }
            m_jobOpen = false;
            return;
        }
        const auto release = std::move(m_writeHeld);  // released even when ROLLBACK fails
        if (!sqlite3_get_autocommit(m_db)) RunScript("ROLLBACK");
    }
    Dialect Kind() const override { return Dialect::Sqlite; }

    // Batch mode: transactions of jobs become savepoints inside the writer's transaction.
    void SetBatchMode(bool on) {
        m_batch = on;
        m_jobOpen = false;
    }
    bool InTransaction() const { return !sqlite3_get_autocommit(m_db); }

private:
    sqlite3_stmt* Prepare(std::string_view sql) {
        std::string key(sql);
        if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            throw StorageError(sqlite3_errmsg(m_db));
        m_cache.emplace(std::move(key), stmt);
        return stmt;
    }

    sqlite3* m_db = nullptr;
    std::mutex& m_writeLock;
    std::unique_lock<std::mutex> m_writeHeld;
    bool m_batch = false;
    bool m_jobOpen = false;
    // Prepared statements by text; the scripts use a few dozen fixed statements.
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

// Runs the write jobs of many requests in one transaction: one commit and no lock hand-over
// per request. A reply is released only after the commit that holds its changes.
class BatchWriter {
public:
    BatchWriter(std::unique_ptr<SqliteConnection> connection, std::mutex& writeLock)
        : m_connection(std::move(connection)), m_writeLock(writeLock), m_thread([this] { Loop(); }) {}
    ~BatchWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    bool Run(const std::function<void()>& job) {
        Job entry;
        entry.run = &job;
        std::unique_lock lock(m_mutex);
        m_queue.push_back(&entry);
        m_wake.notify_one();
        entry.finished.wait(lock, [&] { return entry.done; });
        return entry.ok;
    }

private:
    struct Job {
        const std::function<void()>* run = nullptr;
        bool done = false;
        bool ok = false;
        std::condition_variable finished;  // one per job: no herd of waiters woken per batch
    };
    static constexpr size_t kMaxBatch = 256;

    void Loop() {
        std::vector<Job*> batch;
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty()) return;  // stopping and nothing left
                while (!m_queue.empty() && batch.size() < kMaxBatch) {
                    batch.push_back(m_queue.front());
                    m_queue.pop_front();
                }
            }
            RunBatch(batch);
            {
                std::lock_guard lock(m_mutex);
                for (Job* job : batch) {
                    job->done = true;
                    job->finished.notify_one();
                }
            }
            batch.clear();
        }
    }

    void RunBatch(std::vector<Job*>& batch) {
        std::unique_lock writer(m_writeLock);
        size_t committedUpTo = 0;  // jobs before this index are in the open transaction
        auto begin = [&]() {
            try {
                m_connection->RunScript("BEGIN IMMEDIATE");
                return true;
            } catch (const StorageError&) {
                return false;
            }
        };
        if (!begin()) return;  // every job stays failed
        m_connection->SetBatchMode(true);
        SetBatchConnection(m_connection.get());
        for (size_t i = 0; i < batch.size(); ++i) {
            try {
                (*batch[i]->run)();
            } catch (...) {
                // The job reports its own errors; nothing may escape into the other jobs.
            }
            m_connection->Rollback();  // a savepoint the job left open
            batch[i]->ok = true;
            if (!m_connection->InTransaction()) {
                // A hard error ended the whole transaction: the jobs in it are lost.
                for (size_t k = committedUpTo; k <= i; ++k) batch[k]->ok = false;
                committedUpTo = i + 1;
                m_connection->SetBatchMode(false);
                if (!begin()) break;
                m_connection->SetBatchMode(true);
            }
        }
        SetBatchConnection(nullptr);
        m_connection->SetBatchMode(false);
        if (!m_connection->InTransaction()) return;
        try {
            m_connection->RunScript("COMMIT");
        } catch (const StorageError&) {
            for (size_t k = committedUpTo; k < batch.size(); ++k) batch[k]->ok = false;
            try {
                m_connection->RunScript("ROLLBACK");
            } catch (const StorageError&) {
            }
        }
    }

    std::unique_ptr<SqliteConnection> m_connection;
    std::mutex& m_writeLock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job*> m_queue;
    bool m_stop = false;
    std::thread m_thread;  // last: starts after the members above exist
};

class SqliteStorage final : public Storage {
public:
    SqliteStorage(std::string path, const StorageOptions& options)
        : Storage(options.poolSize), m_path(std::move(path)), m_busyTimeoutMs(options.busyTimeoutMs) {}
    Dialect Kind() const override { return Dialect::Sqlite; }
    std::string Describe() const override { return "sqlite:" + m_path; }
    bool RunBatched(const std::function<void()>& job) override {
        {
            std::lock_guard lock(m_batchMutex);
            if (!m_batch)
                m_batch = std::make_unique<BatchWriter>(
                    std::make_unique<SqliteConnection>(m_path, m_busyTimeoutMs, m_writeLock), m_writeLock);
        }
        return m_batch->Run(job);
    }

protected:
    std::unique_ptr<Connection> Connect() override {
        return std::make_unique<SqliteConnection>(m_path, m_busyTimeoutMs, m_writeLock);
    }

private:
    std::string m_path;
    int m_busyTimeoutMs;
    std::mutex m_writeLock;
    std::mutex m_batchMutex;
    std::unique_ptr<BatchWriter> m_batch;  // made on first use; destroyed before the lock above
};

}  // namespace

std::unique_ptr<Storage> OpenSqlite(const std::string& path, const StorageOptions& options,
                                    std::string& error) {
    if (path.empty()) {
        error = "empty database path";
        return nullptr;
    }
    auto storage = std::make_unique<SqliteStorage>(path, options);
    try {
        auto lease = storage->Acquire();  // fails early on a bad path
    } catch (const StorageError& e) {
        error = e.what();
        return nullptr;
    }
    return storage;
}

}  // namespace backend
