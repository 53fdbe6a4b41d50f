#pragma once
// A throw-away PostgreSQL cluster for tests and benchmarks: initdb into a temporary
// directory, started on a free loopback port, removed again at the end. Runs the server as
// the "postgres" user when the process is root (PostgreSQL refuses to run as root).
#include <memory>
#include <string>

namespace kxtest {

class PostgresCluster {
public:
    // Starts a cluster; Available() is false (and Reason() says why) when that is impossible.
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool Available() const { return m_available; }
    const std::string& Reason() const { return m_reason; }
    // URL of a fresh, empty database (created on each call).
    std::string NewDatabase();

    // One cluster per process, started on first use and stopped at exit.
    static PostgresCluster& Shared();

private:
    bool Run(const std::string& command);

    bool m_available = false;
    std::string m_reason;
    std::string m_dir;
    std::string m_bin;
    std::string m_asUser;  // "runuser -u postgres -- " when root
    int m_port = 0;
    int m_databases = 0;
};

}  // namespace kxtest
