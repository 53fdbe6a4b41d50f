/*
 * Keeps the backend's data in one SQLite file behind the Storage interface. OpenSqlite builds the
 * storage and opens one connection as a test; after that the base class's pool and group writer
 * open more through Connect. A request's SQL goes through Begin, then Run with cached statements,
 * then Commit or Rollback, and SQLite errors come out as StorageError. The connections of one
 * storage share a mutex that Begin(true) locks and Commit or Rollback unlocks, so a storage has
 * one write transaction at a time.
 */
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

// One database handle with its own statement cache. It must be used by one thread at a time,
// because SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the handle; a lease from the pool
// gives that exclusive use.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, int busyTimeoutMs, std::mutex& writeLock)
        : m_writeLock(writeLock) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            // SQLite usually hands back a handle even when opening fails, to carry the error text.
            // It is closed here because the destructor does not run when a constructor throws;
            // closing null does nothing.
            sqlite3_close(m_db);
            m_db = nullptr;
            throw StorageError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
        // WAL keeps readers off the writer's back; FULL sync makes each commit durable before
        // it is acknowledged, across a power loss too (group commits share the cost).
        RunScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteConnection() override {
        for (auto& [sql, stmt] : m_cache) sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    SqlResult Run(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = Prepare(sql);
        // A cached statement still holds the bindings of its last use, and binding to one that has
        // been stepped but not reset is an error.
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
                // SQLITE_TRANSIENT makes SQLite copy the text, because the cached statement keeps
                // its bindings after Run returns, when params may be gone.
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
                    // The text call comes before the byte count, so the count is that of the
                    // converted UTF-8 text. An integer 42 arrives as "42" and SqlRow::Int parses
                    // it back.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
            result.rows.emplace_back(std::move(row));
        }
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so affected means
        // nothing after a SELECT.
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
        if (write) {
            m_writeHeld = std::unique_lock(m_writeLock);
            try {
                RunScript("BEGIN IMMEDIATE");
            } catch (...) {
                // Transaction's constructor fails with this throw and its destructor will not run,
                // so no Rollback follows to free the lock.
                m_writeHeld = {};
                throw;
            }
        } else {
            RunScript("BEGIN");
        }
    }
    void Commit() override {
        RunScript("COMMIT");
        // Freed once COMMIT has succeeded. If it throws, the lock stays held until Transaction's
        // destructor calls Rollback.
        m_writeHeld = {};
    }
    void Rollback() override {
        const auto release = std::move(m_writeHeld);  // released even when ROLLBACK fails
        // Some errors make SQLite roll back by itself, and a ROLLBACK would then fail for lack of
        // a transaction. The local lock is freed on return, after the rollback is done.
        if (!sqlite3_get_autocommit(m_db)) RunScript("ROLLBACK");
    }
    Dialect Kind() const override { return Dialect::Sqlite; }
    bool InTransaction() const override { return !sqlite3_get_autocommit(m_db); }

private:
    // The cache owns the statements until the destructor finalizes them and drops none before
    // that, so values belong in params: SQL text with values built in would add an entry per
    // value.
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
    // Prepared statements by text; the scripts use a few dozen fixed statements.
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

class SqliteStorage final : public Storage {
public:
    // One writer: SQLite takes one write transaction at a time anyway.
    SqliteStorage(std::string path, const StorageOptions& options)
        : Storage(options.poolSize, 1), m_path(std::move(path)), m_busyTimeoutMs(options.busyTimeoutMs) {}
    ~SqliteStorage() override { StopGroup(); }  // its connections use the lock below
    Dialect Kind() const override { return Dialect::Sqlite; }
    std::string Describe() const override { return "sqlite:" + m_path; }

protected:
    std::unique_ptr<Connection> Connect() override {
        return std::make_unique<SqliteConnection>(m_path, m_busyTimeoutMs, m_writeLock);
    }

private:
    std::string m_path;
    int m_busyTimeoutMs;
    std::mutex m_writeLock;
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
