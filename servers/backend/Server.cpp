#include "servers/backend/Server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/Backend.h"
#include "servers/backend/Storage.h"

namespace backend {

namespace {

// Lines "addr method path status bytes ms". Bodies and query strings (activation tokens)
// never reach the log, so no password, key, hash or session token can.
class AccessLog {
public:
    explicit AccessLog(const std::string& target) {
        if (target == "-") {
            m_stream = stderr;
        } else if (!target.empty()) {
            m_file = std::fopen(target.c_str(), "a");
            m_stream = m_file;
        }
    }
    ~AccessLog() {
        if (m_file) std::fclose(m_file);
    }
    // False when a log file was asked for and cannot be opened.
    bool Ok(const std::string& target) const { return target.empty() || m_stream != nullptr; }
    void Write(const std::string& addr, const std::string& method, const std::string& path, int status,
               size_t bytes, long long ms) {
        if (!m_stream) return;
        std::lock_guard lock(m_mutex);
        std::fprintf(m_stream, "backend: %s %s %s %d %zu %lldms\n", addr.c_str(), method.c_str(),
                     path.c_str(), status, bytes, ms);
        std::fflush(m_stream);
    }

private:
    std::FILE* m_stream = nullptr;
    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
};

// The library listens with a backlog of 5, which drops connections when many clients connect
// at once; listen() again on the bound socket widens it.
template <typename Base>
class WideListener : public Base {
public:
    using Base::Base;
    void WidenBacklog(int backlog) { ::listen(this->svr_sock_, backlog); }
};
using PlainServer = WideListener<httplib::Server>;
using TlsServer = WideListener<httplib::SSLServer>;

// Only "/<name>.php" with a plain script name is routed.
std::string ScriptName(const std::string& path) {
    if (path.size() < 6 || path[0] != '/' || path.compare(path.size() - 4, 4, ".php") != 0) return {};
    std::string name = path.substr(1, path.size() - 5);
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return {};
    return name;
}

}  // namespace

struct Server::State {
    Config config;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<AccessLog> accessLog;
    std::thread thread;
    int port = 0;
    bool tls = false;
    std::string error;
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
};

Server::Server() : m_state(std::make_unique<State>()) {}
Server::~Server() {
    Stop();
}

bool Server::Start(const Config& input) {
    State& s = *m_state;
    if (s.running) {
        s.error = "already running";
        return false;
    }
    s.config = input;
    if (!ResolveConfig(s.config, s.error)) return false;
    const std::string unsafe = CheckListenSafety(s.config);
    if (!unsafe.empty()) {
        s.error = unsafe;
        return false;
    }
    if (!IsLoopbackAddress(s.config.listen) && s.config.tlsCert.empty())
        core::LogWarning(
            "backend: listening beyond loopback without TLS; passwords cross the network in the clear");
    s.tls = !s.config.tlsCert.empty();
    if (s.tls) {
        auto ssl = std::make_unique<TlsServer>(s.config.tlsCert.c_str(), s.config.tlsKey.c_str());
        if (!ssl->is_valid()) {
            s.error = "cannot load TLS certificate or key";
            return false;
        }
        s.http = std::move(ssl);
    } else {
        s.http = std::make_unique<PlainServer>();
    }
    s.accessLog = std::make_unique<AccessLog>(s.config.accessLog);
    if (!s.accessLog->Ok(s.config.accessLog)) {
        s.error = "cannot open the access log " + s.config.accessLog;
        s.http.reset();
        return false;
    }
    const int threads = s.config.threads;
    s.http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.http->set_payload_max_length(s.config.maxBody);
    s.http->set_read_timeout(10, 0);
    s.http->set_write_timeout(10, 0);
    s.http->set_keep_alive_max_count(1000);
    s.http->set_tcp_nodelay(true);  // small replies: no waiting for delayed acknowledgements

    State* state = &s;
    AccessLog* log = s.accessLog.get();
    auto handle = [state, log](const httplib::Request& req, httplib::Response& res) {
        const auto start = std::chrono::steady_clock::now();
        ScriptRequest request;
        request.script = ScriptName(req.path);
        request.method = req.method;
        request.remoteAddr = req.remote_addr;
        if (req.method == "POST") request.body = req.body;
        if (const size_t q = req.target.find('?'); q != std::string::npos)
            request.query = req.target.substr(q + 1);
        ScriptReply reply;
        if (request.script.empty()) {
            reply = {404, "error: unknown script"};
        } else {
            reply = state->backend->Handle(request);
        }
        res.status = reply.status;
        res.set_content(reply.body, "text/plain; charset=utf-8");
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        log->Write(req.remote_addr, req.method, req.path, reply.status, reply.body.size(), ms);
    };
    s.http->Get(R"(/[A-Za-z0-9_]+\.php)", handle);
    s.http->Post(R"(/[A-Za-z0-9_]+\.php)", handle);
    s.http->set_error_handler([log](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;  // a script's own refusal, logged already
        res.set_content("error: request refused", "text/plain; charset=utf-8");
        log->Write(req.remote_addr, req.method, req.path, res.status, res.body.size(), 0);
    });

    if (s.config.port == 0) {
        s.port = s.http->bind_to_any_port(s.config.listen);
    } else {
        s.port = s.http->bind_to_port(s.config.listen, s.config.port) ? s.config.port : -1;
    }
    if (s.port <= 0) {
        s.error = core::Format("cannot listen on {0}:{1}", s.config.listen, s.config.port);
        return false;
    }
    if (s.tls) {
        static_cast<TlsServer&>(*s.http).WidenBacklog(1024);
    } else {
        static_cast<PlainServer&>(*s.http).WidenBacklog(1024);
    }
    s.config.port = s.port;
    if (s.config.publicUrl.empty()) s.config.publicUrl = BaseUrl();
    s.backend = Backend::Create(s.config, s.error);
    if (!s.backend) {
        s.http.reset();
        return false;
    }
    s.running = true;
    s.thread = std::thread([&s] { s.http->listen_after_bind(); });
    // The HTTP server ignores a stop that comes before its loop runs; wait for the loop so that a
    // Stop right after Start always ends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!s.http->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    core::LogMessage(
        core::Format("backend: serving {0} on {1}", s.backend->GetStorage().Describe(), BaseUrl()));
    return true;
}

void Server::Stop() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (!s.running) return;
        s.running = false;
    }
    s.http->stop();
    if (s.thread.joinable()) s.thread.join();
    s.stopped.notify_all();
}

void Server::Wait() {
    std::unique_lock lock(m_state->mutex);
    m_state->stopped.wait(lock, [&] { return !m_state->running; });
}

bool Server::Running() const {
    return m_state->running;
}
int Server::Port() const {
    return m_state->port;
}
std::string Server::BaseUrl() const {
    std::string host = m_state->config.listen;
    if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
    return core::Format("{0}://{1}:{2}/", m_state->tls ? "https" : "http", host, m_state->port);
}
const std::string& Server::Error() const {
    return m_state->error;
}
const std::string& Server::SecretKey() const {
    return m_state->config.secretKey;
}
const Config& Server::ResolvedConfig() const {
    return m_state->config;
}
Backend& Server::GetBackend() {
    return *m_state->backend;
}

}  // namespace backend
