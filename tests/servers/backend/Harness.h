#pragma once
// Drives a Backend directly (no sockets) the way the client posts: ordered url-encoded fields,
// request hashes with the shared key, and the session token from the sign-in reply.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "servers/backend/Backend.h"
#include "servers/backend/Config.h"

namespace kxtest {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Account {
    std::string login;
    std::string nick;
    std::string password;
    int64_t id = -1;
    std::string session;
    std::vector<std::string> reply;  // the sign-in reply split at "|"
};

std::vector<std::string> Split(const std::string& text, char separator);
std::string EncodeForm(const Fields& fields);

class Harness {
public:
    // kind: "sqlite" or "postgresql".
    explicit Harness(std::string kind);
    ~Harness();

    // Empty when the storage is usable; otherwise why not (the test skips).
    const std::string& SkipReason() const { return m_skip; }
    backend::Config config;  // adjust before Open()
    bool Open();
    backend::Backend& Get() { return *m_backend; }

    backend::ScriptReply Post(const std::string& script, const Fields& fields,
                              const std::string& addr = kAddr);
    backend::ScriptReply GetScript(const std::string& script, const std::string& query = "",
                                   const std::string& addr = kAddr);
    std::string Hash(std::initializer_list<std::string_view> parts) const;

    // Registration and sign-in that must succeed.
    Account Register(const std::string& login, const std::string& nick = "",
                     const std::string& password = "secret1");
    Account Login(const std::string& login, const std::string& password = "secret1");
    Account Create(const std::string& login, const std::string& nick = "") {
        Register(login, nick);
        return Login(login);
    }
    // Posts with the account's session appended as the last field.
    backend::ScriptReply As(const Account& account, const std::string& script, Fields fields);
    // Turns an account into staff (status 1 admin, 2 moderator) directly in storage.
    void SetStatus(const Account& account, int status);

    // Every table's rows as text: equal snapshots mean the data did not change.
    std::string Snapshot();
    int64_t QueryInt(const std::string& sql);
    std::vector<std::string> OutboxFiles() const;
    std::string ReadFile(const std::string& path) const;

    int64_t now = 1800000000;
    static constexpr const char* kAddr = "10.1.2.3";

private:
    std::string m_kind;
    std::string m_dir;
    std::string m_skip;
    std::unique_ptr<backend::Backend> m_backend;
};

}  // namespace kxtest
