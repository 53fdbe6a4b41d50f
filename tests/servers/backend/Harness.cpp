/*
 * Builds a throwaway backend in a fresh temporary directory and feeds it requests by calling
 * Handle directly. Construction only fills in the configuration and, for "postgresql", asks the
 * shared cluster for a database; Open then creates the backend, so posting, signing in and
 * querying all need a successful Open first. Register and Login go through the same Post as the
 * tests, and the session token Login picks out of its reply is what As sends back. SetStatus,
 * Snapshot and QueryInt bypass the scripts and run SQL on a connection acquired from the backend's
 * storage.
 */
#include "tests/servers/backend/Harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "servers/backend/Crypto.h"
#include "servers/backend/Form.h"
#include "servers/backend/Storage.h"
#include "tests/support/PostgresCluster.h"

namespace kxtest {

namespace fs = std::filesystem;

// N separators give N + 1 pieces, empty ones included: "0,1-" split at "-" gives "0,1" and "".
// Empty text gives one empty piece, so index 0 exists for any input.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        // After a trailing separator start equals text.size(), which find and substr both accept;
        // the next pass adds the empty last piece and stops.
        start = end + 1;
    }
    return out;
}

// Keeps the order and any duplicates of the fields. Both sides are encoded so that "&" or "="
// inside a value does not split the form.
std::string EncodeForm(const Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += "&";
        body += backend::PercentEncode(name) + "=" + backend::PercentEncode(value);
    }
    return body;
}

Harness::Harness(std::string kind) : m_kind(std::move(kind)) {
    char templ[] = "/tmp/kx-protocol-XXXXXX";
    // mkdtemp writes the final name into templ, hence the writable array. On failure m_dir stays
    // empty, which the destructor checks before deleting.
    if (::mkdtemp(templ)) m_dir = templ;
    config.dataDir = m_dir;
    config.secretKey = "test-shared-key";
    config.gameVersion = "1.0";
    config.emailVerification = false;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.publicUrl = "http://127.0.0.1:1/";
    // The position in a list is the item id, so "0,1-" in a purchase means weapon 1 at 500 coins.
    config.prices.weapons = {0, 500, 800, 1200};
    config.prices.skins = {0, 300};
    config.staff.clear();
    if (m_kind == "postgresql") {
        auto& cluster = PostgresCluster::Shared();
        if (!cluster.Available()) {
            // An unavailable cluster only sets the skip reason; ProtocolTest::SetUp reads it
            // before calling Open.
            m_skip = "PostgreSQL not available: " + cluster.Reason();
            return;
        }
        config.database = cluster.NewDatabase();
        if (config.database.empty()) m_skip = "cannot create a PostgreSQL database";
    }
}

// The backend goes before the directory it was given as dataDir. The error_code overload keeps a
// failed removal from throwing out of a destructor.
Harness::~Harness() {
    m_backend.reset();
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
}

bool Harness::Open() {
    std::string error;
    // Resolves a copy, so values filled in by ResolveConfig do not show up in the public config.
    backend::Config resolved = config;
    if (!backend::ResolveConfig(resolved, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    m_backend = backend::Backend::Create(resolved, error);
    if (!m_backend) {
        ADD_FAILURE() << error;
        return false;
    }
    // The lambda reads now at each call, so a test moves the backend's time by assigning now.
    m_backend->SetClock([this] { return now; });
    return true;
}

backend::ScriptReply Harness::Post(const std::string& script, const Fields& fields, const std::string& addr) {
    return m_backend->Handle({script, "POST", EncodeForm(fields), "", addr});
}

backend::ScriptReply Harness::GetScript(const std::string& script, const std::string& query,
                                        const std::string& addr) {
    return m_backend->Handle({script, "GET", "", query, addr});
}

// Signs with the key in config, not the resolved copy. A key cleared before Open would be
// generated in the copy alone, and these hashes would no longer match.
std::string Harness::Hash(std::initializer_list<std::string_view> parts) const {
    return backend::RequestHash(parts, config.secretKey);
}

// The returned account has no session and keeps id -1; Login fills those in.
Account Harness::Register(const std::string& login, const std::string& nick, const std::string& password) {
    Account account;
    account.login = login;
    account.nick = nick.empty() ? login + "_n" : nick;
    account.password = password;
    const auto reply = Post("kx_Register", {{"name", login},
                                            {"nick", account.nick},
                                            {"password", password},
                                            {"kills", "0"},
                                            {"deaths", "0"},
                                            {"score", "0"},
                                            {"coins", "1000"},
                                            {"email", login + "@example.org"},
                                            {"multiemail", "0"},
                                            {"emailVerification", "1"},
                                            {"uIP", kAddr},
                                            {"hash", Hash({login, password})}});
    EXPECT_EQ(reply.body, "success") << "registering " << login;
    return account;
}

Account Harness::Login(const std::string& login, const std::string& password) {
    Account account;
    account.login = login;
    account.password = password;
    const auto reply = Post("kx_Login", {{"name", login}, {"password", password}});
    account.reply = Split(reply.body, '|');
    EXPECT_GE(account.reply.size(), 16u) << reply.body;
    // EXPECT_GE does not stop the function, so a short reply must return here before indexes 2, 8
    // and 15 are read.
    if (account.reply.size() < 16) return account;
    EXPECT_NE(account.reply[0].find("success"), std::string::npos);
    account.nick = account.reply[2];
    account.id = std::stoll(account.reply[8]);
    account.session = account.reply[15];
    return account;
}

// Takes fields by value, so the appended session does not reach the caller's list.
backend::ScriptReply Harness::As(const Account& account, const std::string& script, Fields fields) {
    fields.emplace_back("session", account.session);
    return Post(script, fields);
}

void Harness::SetStatus(const Account& account, int status) {
    auto connection = m_backend->GetStorage().Acquire();
    connection->Run("UPDATE accounts SET status = ? WHERE id = ?", {status, account.id});
}

// Sorting by the first column keeps the text independent of the order in which the database
// returns rows. A table must be listed in kTables for its changes to be noticed.
std::string Harness::Snapshot() {
    static constexpr const char* kTables[] = {"accounts",     "sessions",      "bans",        "clans",
                                              "clan_members", "join_requests", "invitations", "tickets"};
    auto connection = m_backend->GetStorage().Acquire();
    std::ostringstream out;
    for (const char* table : kTables) {
        out << "[" << table << "]\n";
        auto result = connection->Run(std::string("SELECT * FROM ") + table + " ORDER BY 1", {});
        for (const auto& row : result.rows) {
            for (size_t i = 0; i < row.Size(); ++i) out << (row.IsNull(i) ? "NULL" : row.Text(i)) << "|";
            out << "\n";
        }
    }
    return out.str();
}

int64_t Harness::QueryInt(const std::string& sql) {
    auto connection = m_backend->GetStorage().Acquire();
    auto result = connection->Run(sql, {});
    // -999 stands for "no rows", which keeps it apart from a count of 0.
    return result.rows.empty() ? -999 : result.rows.front().Int(0);
}

std::vector<std::string> Harness::OutboxFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    // With ec a missing outbox directory yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(fs::path(m_dir) / "outbox", ec))
        if (entry.path().extension() == ".eml") files.push_back(entry.path().string());
    // Directory iteration has no defined order, so sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened reads as an empty string.
std::string Harness::ReadFile(const std::string& path) const {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace kxtest
