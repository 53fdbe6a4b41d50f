#pragma once
// Storage behind one interface: a pool of connections to SQLite (a file) or PostgreSQL (a URL).
// Statements use "?" placeholders and bound parameters only; the PostgreSQL connection
// numbers them itself. Errors are thrown as StorageError inside a request and caught by
// the script dispatcher, which rolls the transaction back and answers with a refusal.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqlValue {
public:
    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    SqlValue(T v) : m_value(static_cast<int64_t>(v)) {}
    SqlValue(bool v) : m_value(static_cast<int64_t>(v ? 1 : 0)) {}
    SqlValue(std::string v) : m_value(std::move(v)) {}
    SqlValue(std::string_view v) : m_value(std::string(v)) {}
    SqlValue(const char* v) : m_value(std::string(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool IsInt() const { return std::holds_alternative<int64_t>(m_value); }
    int64_t Int() const { return std::get<int64_t>(m_value); }
    const std::string& Text() const { return std::get<std::string>(m_value); }

private:
    std::variant<std::monostate, int64_t, std::string> m_value;
};

using SqlParams = std::vector<SqlValue>;

// One result row: every column as text (NULL kept apart).
class SqlRow {
public:
    explicit SqlRow(std::vector<std::optional<std::string>> columns) : m_columns(std::move(columns)) {}
    bool IsNull(size_t i) const { return !m_columns.at(i).has_value(); }
    std::string Text(size_t i) const { return m_columns.at(i).value_or(""); }
    // Integer columns; NULL and non-numbers read as 0.
    int64_t Int(size_t i) const;
    size_t Size() const { return m_columns.size(); }

private:
    std::vector<std::optional<std::string>> m_columns;
};

struct SqlResult {
    std::vector<SqlRow> rows;
    int64_t affected = 0;
};

enum class Dialect { Sqlite, Postgres };

class Connection {
public:
    virtual ~Connection() = default;
    virtual SqlResult Run(std::string_view sql, const SqlParams& params) = 0;
    // Runs several statements without parameters (migrations).
    virtual void RunScript(std::string_view sql) = 0;
    // A write transaction takes the write lock up front (SQLite), so writers never
    // deadlock on a lock upgrade.
    virtual void Begin(bool write) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // True inside a transaction that can still commit.
    virtual bool InTransaction() const = 0;
    virtual Dialect Kind() const = 0;
};

class GroupWriter;

struct StorageOptions {
    size_t poolSize = 8;
    int busyTimeoutMs = 5000;
    size_t groupWriters = 16;  // writer connections of the group commit (SQLite has one writer)
};

class Storage {
public:
    // "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is a SQLite file
    // path (an optional "sqlite:" prefix is dropped). Returns null and sets error on failure.
    static std::unique_ptr<Storage> Open(const std::string& url, const StorageOptions& options,
                                         std::string& error);

    virtual ~Storage();
    virtual Dialect Kind() const = 0;
    // The location without any password, for logs.
    virtual std::string Describe() const = 0;

    class Lease {
    public:
        Lease(Storage& owner, std::unique_ptr<Connection> connection)
            : m_owner(&owner), m_connection(std::move(connection)), m_borrowed(m_connection.get()) {}
        // A connection that stays with its owner (the batch writer's).
        explicit Lease(Connection& borrowed) : m_borrowed(&borrowed) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Connection& operator*() { return *m_borrowed; }
        Connection* operator->() { return m_borrowed; }

    private:
        Storage* m_owner = nullptr;
        std::unique_ptr<Connection> m_connection;
        Connection* m_borrowed = nullptr;
    };

    // A pooled connection; blocks while all are in use. Throws StorageError when a new
    // connection cannot be opened. Inside a batched job it is the batch's connection.
    Lease Acquire();

    // Runs job inside a shared write transaction together with other concurrent jobs, each in
    // its own savepoint, and returns once that transaction committed (false: it failed and the
    // job's changes are gone). Throws StorageError when the writers cannot connect.
    bool RunBatched(const std::function<void()>& job);

protected:
    Storage(size_t poolSize, size_t groupWriters);
    virtual std::unique_ptr<Connection> Connect() = 0;
    // Ends the group writers; the storage's destructor calls it before its own members go.
    void StopGroup();

private:
    void Release(std::unique_ptr<Connection> connection);

    size_t m_poolSize;
    size_t m_open = 0;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::mutex m_mutex;
    std::condition_variable m_available;
    size_t m_groupWriters;
    std::mutex m_groupMutex;
    std::unique_ptr<GroupWriter> m_group;  // made on first use
};

// A transaction on a leased connection; rolls back unless committed.
class Transaction {
public:
    Transaction(Connection& connection, bool write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    SqlResult Run(std::string_view sql, const SqlParams& params = {}) {
        return m_connection.Run(sql, params);
    }
    // First row or nothing.
    std::optional<SqlRow> One(std::string_view sql, const SqlParams& params = {});
    void Commit();
    Dialect Kind() const { return m_connection.Kind(); }

private:
    Connection& m_connection;
    bool m_done = false;
};

}  // namespace backend
