#pragma once
// The account backend without its HTTP front: opens storage, migrates the schema and answers
// one script request at a time (thread-safe). The HTTP front (Server) and tests call Handle.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "servers/backend/Config.h"

namespace backend {

class Storage;

struct ScriptRequest {
    std::string script;  // "kx_Login" (the path without "/" and ".php")
    std::string method;  // "GET" or "POST"
    std::string body;    // url-encoded form (POST)
    std::string query;   // raw query string (GET)
    std::string remoteAddr;
};

struct ScriptReply {
    int status = 200;
    std::string body;
};

class Backend {
public:
    // Config must be resolved (ResolveConfig). Null and error set on failure.
    static std::unique_ptr<Backend> Create(const Config& config, std::string& error);
    ~Backend();

    ScriptReply Handle(const ScriptRequest& request);

    // Seconds since the epoch; tests replace the clock.
    void SetClock(std::function<int64_t()> now);
    int64_t Now() const;
    const Config& GetConfig() const;
    Storage& GetStorage();
    // Password hashes and checks begun so far (sign-ins of unknown logins check one too).
    int64_t PasswordHashesRun() const;

    // True for the scripts the front serves.
    static bool IsKnownScript(const std::string& script);

private:
    Backend();
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace backend
