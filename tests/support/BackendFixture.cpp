/*
 * Owns one backend server and its scratch directory for the length of a test. The constructor only
 * creates the two; Start() runs the server with DefaultConfig() or a caller's changed copy, and
 * the accessors forward to it. Destruction stops the server before its files are deleted.
 */
#include "tests/support/BackendFixture.h"

#include <stdlib.h>

#include <filesystem>

#include "servers/backend/Server.h"

namespace kxtest {

BackendFixture::BackendFixture() : m_server(std::make_unique<backend::Server>()) {
    char templ[] = "/tmp/kx-backend-XXXXXX";
    // mkdtemp fills in the X's in place, so templ must be a writable array; on failure m_dataDir
    // stays empty.
    if (::mkdtemp(templ)) m_dataDir = templ;
}

BackendFixture::~BackendFixture() {
    m_server->Stop();
    if (!m_dataDir.empty()) {
        std::error_code ec;
        // The error_code overload reports failure without throwing out of the destructor.
        std::filesystem::remove_all(m_dataDir, ec);
    }
}

backend::Config BackendFixture::DefaultConfig() const {
    backend::Config config;
    config.listen = "127.0.0.1";
    config.port = 0;
    config.dataDir = m_dataDir;
    config.accessLog = "";
    config.threads = 8;
    config.emailVerification = false;
    config.passwordOpsLimit = 1;  // the minimum: tests sign in often
    config.passwordMemLimit = 8192;
    return config;
}

bool BackendFixture::Start() {
    return Start(DefaultConfig());
}
bool BackendFixture::Start(const backend::Config& config) {
    return m_server->Start(config);
}
void BackendFixture::Stop() {
    m_server->Stop();
}
std::string BackendFixture::BaseUrl() const {
    return m_server->BaseUrl();
}
int BackendFixture::Port() const {
    return m_server->Port();
}
std::string BackendFixture::SecretKey() const {
    return m_server->SecretKey();
}
std::string BackendFixture::OutboxDir() const {
    return m_server->ResolvedConfig().outboxDir;
}
std::string BackendFixture::Error() const {
    return m_server->Error();
}

}  // namespace kxtest
