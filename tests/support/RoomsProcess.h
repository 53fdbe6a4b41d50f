#pragma once
// `kx rooms` as a child process on 127.0.0.1 with an ephemeral port, for tests that need the
// real server. The port comes from the banner the server prints.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

class RoomsProcess {
public:
    RoomsProcess(const std::string& binary, const std::string& appVersion,
                 const std::vector<std::string>& extraFlags = {});
    ~RoomsProcess();
    RoomsProcess(const RoomsProcess&) = delete;
    RoomsProcess& operator=(const RoomsProcess&) = delete;

    // 0 when the server did not start.
    uint16_t Port() const { return m_port; }
    const std::string& Banner() const { return m_banner; }
    // Asks the server to stop; its exit status, or -1 when it would not stop.
    int Stop();
    // What the server printed after its banner, read once it has stopped.
    const std::string& Output() const { return m_output; }

private:
    std::string ReadLine(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    uint16_t m_port = 0;
    bool m_exited = false;
    std::string m_banner;
    std::string m_output;
};

}  // namespace kxtest
