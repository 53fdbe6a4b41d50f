/*
 * Implements the storage interface on libpq. OpenPostgres builds a storage whose Connect makes
 * PostgresConnection objects; their Run numbers the placeholders of a statement, prepares it once
 * per connection, binds the parameters as text and passes the result to Collect. Collect turns a
 * failed result into a StorageError, so callers see no libpq status codes. The prepared-statement
 * cache belongs to one server session and is emptied when the connection is reset.
 */
#include "servers/backend/PostgresStorage.h"

#include <libpq-fe.h>

#include <unordered_map>

namespace backend {

// Copies the text once, counting upward at each unquoted mark: "a = ? AND b = '?' AND c = ?"
// becomes "a = $1 AND b = '?' AND c = $2".
std::string NumberPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 1;
    bool quoted = false;
    for (char c : sql) {
        // A doubled quote inside a literal flips the flag twice, so the scan is still inside the
        // literal afterwards.
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted) {
            out += '$';
            out += std::to_string(next++);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Masks the password of the user-info part ("user:secret@host") and of a "password=" parameter.
std::string RedactUrl(const std::string& url) {
    std::string out = url;
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t at = out.find('@', scheme + 3);
        const size_t colon = out.find(':', scheme + 3);
        // The colon must come before the "@"; otherwise it belongs to the port, as in "host:5432",
        // and nothing is masked.
        if (at != std::string::npos && colon != std::string::npos && colon < at)
            out = out.substr(0, colon + 1) + "***" + out.substr(at);
    }
    const size_t query = out.find('?');
    // Steps from separator to separator, with at on the "?" or "&" before a parameter. The value
    // starts at + 10: one separator and the nine characters of "password=".
    for (size_t at = query; at != std::string::npos; at = out.find('&', at + 1)) {
        if (out.compare(at + 1, 9, "password=") != 0) continue;
        const size_t value = at + 10;
        const size_t end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

namespace {

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string& url) {
        m_conn = PQconnectdb(url.c_str());
        // A failed connect still returns an object that holds the message and must be finished. It
        // is done here because the destructor does not run when a constructor throws.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            m_conn = nullptr;
            throw StorageError("cannot connect to PostgreSQL: " + message);
        }
        Exec("SET client_min_messages TO WARNING");
    }
    ~PostgresConnection() override { PQfinish(m_conn); }

    SqlResult Run(std::string_view sql, const SqlParams& params) override {
        EnsureConnected();
        const std::string& name = Prepare(sql, params.size());
        // Sized up front so that the strings never move: values points into them until
        // PQexecPrepared returns.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            // A null pointer is how libpq is told NULL; an empty string would be a different
            // value.
            if (params[i].IsNull()) continue;
            texts[i] = params[i].IsInt() ? std::to_string(params[i].Int()) : params[i].Text();
            values[i] = texts[i].c_str();
        }
        PGresult* res = PQexecPrepared(m_conn, name.c_str(), static_cast<int>(params.size()), values.data(),
                                       nullptr, nullptr, 0);
        return Collect(res);
    }

    // Goes through PQexec rather than a prepared statement, because only the former accepts
    // several statements in one string.
    void RunScript(std::string_view sql) override { Exec(std::string(sql)); }
    void Begin(bool) override {
        EnsureConnected();
        Exec("BEGIN");
    }
    void Commit() override {
        // COMMIT of a transaction that failed part-way rolls it back without an error.
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) throw StorageError("transaction aborted");
        Exec("COMMIT");
    }
    void Rollback() override {
        // Any state but idle counts, so a failed transaction is rolled back too; after a
        // successful Commit there is nothing to send.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE) Exec("ROLLBACK");
    }
    Dialect Kind() const override { return Dialect::Postgres; }
    // False for a transaction that has failed, which libpq reports as PQTRANS_INERROR.
    bool InTransaction() const override { return PQtransactionStatus(m_conn) == PQTRANS_INTRANS; }

private:
    // PQstatus gives the last known state without asking the server, so a loss is noticed only
    // after some call has failed.
    void EnsureConnected() {
        if (PQstatus(m_conn) == CONNECTION_OK) return;
        PQreset(m_conn);
        // Prepared statements died with the old session; keeping their names would make later
        // calls refer to statements the server does not have.
        m_prepared.clear();
        if (PQstatus(m_conn) != CONNECTION_OK) throw StorageError("PostgreSQL connection lost");
    }

    const std::string& Prepare(std::string_view sql, size_t paramCount) {
        const std::string key(sql);
        auto it = m_prepared.find(key);
        if (it != m_prepared.end()) return it->second;
        // Names run s0, s1, s2 with the cache size. A failed prepare throws before the insert, so
        // its name is free for the next attempt.
        std::string name = std::to_string(m_prepared.size());
        name.insert(0, 1, 's');
        const std::string numbered = NumberPlaceholders(sql);
        PGresult* res =
            PQprepare(m_conn, name.c_str(), numbered.c_str(), static_cast<int>(paramCount), nullptr);
        Collect(res);
        return m_prepared.emplace(key, name).first->second;
    }

    void Exec(const std::string& sql) { Collect(PQexec(m_conn, sql.c_str())); }

    // Takes ownership of res and clears it on success and on error. A null res reads as a fatal
    // error, and the message then comes from the connection.
    SqlResult Collect(PGresult* res) {
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string message = res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn);
            PQclear(res);
            throw StorageError(message);
        }
        SqlResult result;
        const int rows = PQntuples(res);
        const int columns = PQnfields(res);
        result.rows.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            std::vector<std::optional<std::string>> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res, r, c)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(
                        std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c))));
                }
            }
            result.rows.emplace_back(std::move(row));
        }
        const char* affected = PQcmdTuples(res);
        // The count is an empty string for commands that have none, such as BEGIN, and gives 0.
        result.affected = (affected && *affected) ? std::stoll(affected) : 0;
        PQclear(res);
        return result;
    }

    PGconn* m_conn = nullptr;
    std::unordered_map<std::string, std::string> m_prepared;
};

class PostgresStorage final : public Storage {
public:
    PostgresStorage(std::string url, const StorageOptions& options)
        : Storage(options.poolSize, options.groupWriters), m_url(std::move(url)) {}
    // Called here because by the time the base destructor runs, m_url is gone and Connect no
    // longer reaches this class.
    ~PostgresStorage() override { StopGroup(); }
    Dialect Kind() const override { return Dialect::Postgres; }
    std::string Describe() const override { return RedactUrl(m_url); }

protected:
    std::unique_ptr<Connection> Connect() override { return std::make_unique<PostgresConnection>(m_url); }

private:
    std::string m_url;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgres(const std::string& url, const StorageOptions& options,
                                      std::string& error) {
    auto storage = std::make_unique<PostgresStorage>(url, options);
    try {
        // Tries a connection now, so that a StorageError is reported through error; the lease ends
        // with this block, before the storage is handed out.
        auto lease = storage->Acquire();
    } catch (const StorageError& e) {
        error = e.what();
        return nullptr;
    }
    return storage;
}

}  // namespace backend
