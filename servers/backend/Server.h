#pragma once
// The HTTP front of the account backend: routes "/<script>.php", enforces request size
// limits, writes an access log without any secrets, serves HTTPS when a certificate is set,
// and stops gracefully. Used by `kx backend`, `kx play` and tests (in-process).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "servers/backend/Config.h"

namespace backend {

class Backend;

class Server {
public:
    Server();
    ~Server();  // stops the server
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Resolves the config, opens storage and starts serving on a background thread.
    // With port 0 a free port is chosen. False (and Error() set) on failure.
    bool Start(const Config& config);
    // Stops accepting, lets running requests finish, joins the thread. Safe to call twice.
    void Stop();
    // Blocks until Stop() is called from another thread (or a signal handler's thread).
    void Wait();

    bool Running() const;
    int Port() const;
    // "http://127.0.0.1:<port>/" (https with TLS): the client's PhpHostPath.
    std::string BaseUrl() const;
    const std::string& Error() const;
    // The secret key in use (generated on first run when none was configured).
    const std::string& SecretKey() const;
    // The config after resolution (paths, key, prices filled).
    const Config& ResolvedConfig() const;
    Backend& GetBackend();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace backend
