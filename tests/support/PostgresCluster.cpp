/*
 * Runs a disposable PostgreSQL server through its command-line tools and hands out databases on
 * it. The constructor goes in stages: find the binaries, make a directory, run initdb, then
 * pg_ctl. A stage that fails records a reason and returns, leaving the cluster unavailable.
 * NewDatabase relies on the port settled there, so it needs a cluster that came up. The destructor
 * stops the server before deleting its files.
 */
#include "tests/support/PostgresCluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kxtest {

namespace fs = std::filesystem;

namespace {

// Binding to port 0 makes the kernel pick an unused port, which getsockname reads back. The socket
// is closed before returning so that the server can bind that number; 0 means no port was
// obtained.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::string FindBin() {
    const fs::path root = "/usr/lib/postgresql";
    std::error_code ec;
    if (!fs::exists(root, ec)) return {};
    std::string best;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const fs::path bin = entry.path() / "bin";
        // A directory counts only if it holds both tools. Paths compare as text, so with 15 and 16
        // installed the bin directory under 16 wins.
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best)
            best = bin.string();
    }
    return best;
}

bool Exec(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* res = PQexec(conn, sql.c_str());
        ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    PQfinish(conn);
    return ok;
}

}  // namespace

PostgresCluster::PostgresCluster() {
    m_bin = FindBin();
    if (m_bin.empty()) {
        m_reason = "no PostgreSQL server binaries under /usr/lib/postgresql (install the postgresql package)";
        return;
    }
    char templ[] = "/tmp/kx-pg-XXXXXX";
    if (!::mkdtemp(templ)) {
        m_reason = "cannot create a temporary directory";
        return;
    }
    m_dir = templ;
    // The handover must precede initdb, which then runs as postgres: mkdtemp makes a directory
    // that only its creator can enter.
    if (::geteuid() == 0) {
        passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            m_reason = "running as root and there is no postgres user to run the server as";
            return;
        }
        if (::chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            m_reason = "cannot hand the temporary directory to the postgres user";
            return;
        }
        m_asUser = "runuser -u postgres -- ";
    }
    const std::string data = m_dir + "/data";
    // Trust authentication is what lets the URLs from NewDatabase carry the user kx and no
    // password.
    if (!Run(m_bin + "/initdb -D " + data + " -A trust -U kx --no-sync -E UTF8 >" + m_dir +
             "/initdb.log 2>&1")) {
        m_reason = "initdb failed (see " + m_dir + "/initdb.log)";
        return;
    }
    // Another process may take the free port between the probe and the start: try a few.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        m_port = FreeLoopbackPort();
        const std::string options = "-p " + std::to_string(m_port) + " -k " + m_dir +
                                    " -c listen_addresses=127.0.0.1 -c fsync=on -c max_connections=200";
        // With -w, pg_ctl returns once the server is ready or 30 seconds have passed, so success
        // here means connections are accepted.
        started = Run(m_bin + "/pg_ctl -D " + data + " -l " + m_dir + "/server.log -o \"" + options +
                      "\" -w -t 30 start >" + m_dir + "/pg_ctl.log 2>&1");
    }
    if (!started) {
        m_reason = "pg_ctl start failed (see " + m_dir + "/server.log)";
        return;
    }
    m_available = true;
}

PostgresCluster::~PostgresCluster() {
    // An immediate stop skips the shutdown checkpoint, which costs nothing as the data is deleted
    // next.
    if (m_available) Run(m_bin + "/pg_ctl -D " + m_dir + "/data -m immediate -w stop >/dev/null 2>&1");
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

bool PostgresCluster::Run(const std::string& command) {
    return std::system((m_asUser + command).c_str()) == 0;
}

// CREATE DATABASE has to be sent over a connection to an existing database, hence "postgres". The
// process id and a counter keep names distinct: the first call in process 4242 gives
// kx_test_4242_1. An empty string means the creation failed.
std::string PostgresCluster::NewDatabase() {
    const std::string base = "postgresql://kx@127.0.0.1:" + std::to_string(m_port) + "/";
    const std::string name = "kx_test_" + std::to_string(::getpid()) + "_" + std::to_string(++m_databases);
    if (!Exec(base + "postgres", "CREATE DATABASE " + name)) return {};
    return base + name;
}

PostgresCluster& PostgresCluster::Shared() {
    static PostgresCluster cluster;  // test-process lifetime; stopped by its destructor at exit
    return cluster;
}

}  // namespace kxtest
