#pragma once
// The account backend in-process for tests: a temporary data directory with a SQLite file,
// HTTP on 127.0.0.1 on a free port, cheap password hashing, e-mail verification off.
#include <memory>
#include <string>

#include "servers/backend/Config.h"

namespace backend {
class Server;
}

namespace kxtest {

class BackendFixture {
public:
    BackendFixture();
    ~BackendFixture();  // stops the server and removes the data directory

    // Starts with the test defaults (or the given config). False on failure (Error()).
    bool Start();
    bool Start(const backend::Config& config);
    void Stop();

    // The defaults Start() uses, for callers that want to change a few settings.
    backend::Config DefaultConfig() const;

    std::string BaseUrl() const;  // the client's PhpHostPath
    int Port() const;
    std::string SecretKey() const;  // the client's SecretKey
    const std::string& DataDir() const { return m_dataDir; }
    std::string OutboxDir() const;
    std::string Error() const;
    backend::Server& GetServer() { return *m_server; }

private:
    std::string m_dataDir;
    std::unique_ptr<backend::Server> m_server;
};

}  // namespace kxtest
