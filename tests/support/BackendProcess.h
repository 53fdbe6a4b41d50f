#pragma once
// `kx backend` as a child process on 127.0.0.1 with an ephemeral port and its data under `dir`,
// for tests that need the real server: cheap password hashing, no e-mail verification. The address
// comes from the banner the server prints; the request key from the file it keeps in `dir`.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kxtest {

class BackendProcess {
public:
    BackendProcess(const std::string& binary, const std::filesystem::path& dir);
    ~BackendProcess();  // stops the server
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // "http://127.0.0.1:<port>/"; empty when the server did not start.
    const std::string& Url() const { return m_url; }
    const std::string& Key() const { return m_key; }
    std::filesystem::path KeyFile() const { return m_dir / "secret_key"; }
    std::filesystem::path Database() const { return m_dir / "backend.sqlite3"; }
    // Asks the server to stop and waits; its exit status, or -1.
    int Stop();

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    std::string m_url;
    std::string m_key;
};

}  // namespace kxtest
