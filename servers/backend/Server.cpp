/*
 * Joins the HTTP front end to the backend. Start resolves the configuration, binds the port,
 * creates the backend and only then begins to serve. The callbacks it installs split a request's
 * target into script name and query, pass them to the backend, and write the access log. Wait
 * blocks until Stop is called from another thread; Stop takes down the front end but keeps the
 * backend and configuration for the accessors.
 */
#include "servers/backend/Server.h"

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/Backend.h"
#include "servers/backend/HttpFront.h"
#include "servers/backend/Storage.h"

namespace backend {

namespace {

// Lines "addr method path status bytes ms". Bodies and query strings (activation tokens)
// never reach the log, so no password, key, hash or session token can.
class AccessLog {
public:
    // An empty target leaves m_stream null, which turns Write into a no-op. Only a file opened
    // here is stored in m_file, so the destructor never closes stderr.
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
        // Flushed per line, so that lines already written are not lost in the buffer if the
        // process is killed.
        std::fflush(m_stream);
    }

private:
    std::FILE* m_stream = nullptr;
    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
};

// Only "/<name>.php" with a plain script name is routed.
std::string ScriptName(const std::string& path) {
    // Six characters are the shortest match: the slash, one name character and ".php". For
    // "/kx_Login.php", 13 long, the name is the 8 characters from index 1. Slashes and dots inside
    // the name are refused below.
    if (path.size() < 6 || path[0] != '/' || path.compare(path.size() - 4, 4, ".php") != 0) return {};
    std::string name = path.substr(1, path.size() - 5);
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return {};
    return name;
}

// Without a "?" find returns npos, and substr then yields the whole target.
std::string PathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

// The requests that hash a password run on the bounded hashing lane.
bool HashesPassword(const std::string& script) {
    // Names are compared exactly, case included. A new script that hashes passwords has to be
    // added here, or it runs on the ordinary workers.
    return script == "kx_Login" || script == "kx_Register" || script == "kx_ChangePassword" ||
           script == "kx_ResetPassword";
}

// The client shows a sign-in reply that is neither a success nor a known code as an error
// with its text, so this reads as "Unknown error: Server busy, try again in a moment."
constexpr const char* kBusyReply = "Server busy, try again in a moment.";

// Descriptors left for storage, logs and the listener.
int ConnectionCap(int wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    // With a limit of 1024, 896 descriptors are usable, so a wanted 2000 becomes 896 and a wanted
    // 500 stays. With a limit of 100 the difference is negative and the floor of 16 applies.
    const long usable = static_cast<long>(limit.rlim_cur) - 128;
    return static_cast<int>(std::max(16L, std::min<long>(wanted, usable)));
}

}  // namespace

// Kept behind a pointer, so its address stays fixed while the callbacks hold raw pointers to it
// and to its access log.
struct Server::State {
    Config config;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<HttpFront> http;
    std::unique_ptr<AccessLog> accessLog;
    int port = 0;
    bool tls = false;
    std::string error;
    // Stop clears running under this mutex, so Wait cannot miss the change between testing the
    // flag and going to sleep.
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
};

Server::Server() : m_state(std::make_unique<State>()) {}
Server::~Server() {
    // The front end must be down before the state its callbacks point to is destroyed. After an
    // earlier Stop this does nothing.
    Stop();
}

bool Server::Start(const Config& input) {
    State& s = *m_state;
    if (s.running) {
        s.error = "already running";
        return false;
    }
    // Works on a copy: the resolved values, port and public URL are filled in here and the
    // caller's input stays as it was.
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
    s.accessLog = std::make_unique<AccessLog>(s.config.accessLog);
    if (!s.accessLog->Ok(s.config.accessLog)) {
        s.error = "cannot open the access log " + s.config.accessLog;
        return false;
    }
    FrontOptions options;
    options.listen = s.config.listen;
    options.port = s.config.port;
    options.tlsCert = s.config.tlsCert;
    options.tlsKey = s.config.tlsKey;
    options.maxBody = s.config.maxBody;
    options.headTimeoutMs = s.config.requestHeadTimeoutMs;
    options.bodyTimeoutMs = s.config.requestBodyTimeoutMs;
    options.bodyMsPer64KiB = s.config.requestBodyMsPer64KiB;
    options.maxConnections = ConnectionCap(s.config.maxConnections);
    options.maxPerAddress = s.config.maxConnectionsPerAddress;
    // An event thread serves tens of thousands of requests a second; a few are plenty.
    options.loops = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 1, 4);
    options.workers = s.config.threads;
    options.slowWorkers = s.config.passwordHashConcurrency;
    options.slowQueue = static_cast<size_t>(s.config.passwordQueue);
    options.slowWaitMs = s.config.passwordWaitMs;

    State* state = &s;
    AccessLog* log = s.accessLog.get();
    HttpFront::Callbacks callbacks;
    // Reads state->backend at call time, because the backend does not exist yet when this lambda
    // is made; it is created before Serve is called.
    callbacks.handle = [state](const HttpRequest& req) {
        ScriptRequest request;
        const std::string path = PathOf(req.target);
        request.script = ScriptName(path);
        request.method = req.method;
        request.remoteAddr = req.remoteAddr;
        // The body of any other method is dropped, so scripts see form data only from a POST.
        if (req.method == "POST") request.body = req.body;
        if (const size_t q = req.target.find('?'); q != std::string::npos)
            request.query = req.target.substr(q + 1);
        if (request.script.empty()) return HttpResponse{404, "error: unknown script"};
        ScriptReply reply = state->backend->Handle(request);
        return HttpResponse{reply.status, std::move(reply.body)};
    };
    callbacks.slow = [](const HttpRequest& req) { return HashesPassword(ScriptName(PathOf(req.target))); };
    callbacks.busy = [](const HttpRequest&) { return HttpResponse{200, kBusyReply}; };
    callbacks.log = [log](const HttpRequest& req, int status, size_t bytes, int64_t ms) {
        // The query string is cut off here; Write prints whatever path it is given.
        log->Write(req.remoteAddr, req.method, PathOf(req.target), status, bytes, ms);
    };
    s.http = std::make_unique<HttpFront>();
    // Binding comes before Backend::Create because the port read back from the front end goes into
    // the configuration and the default public URL that the backend receives.
    if (!s.http->Bind(options, s.error)) {
        s.http.reset();
        return false;
    }
    s.port = s.http->Port();
    s.config.port = s.port;
    // BaseUrl reads tls, port and listen from the state, so all three must be set by this point.
    if (s.config.publicUrl.empty()) s.config.publicUrl = BaseUrl();
    s.backend = Backend::Create(s.config, s.error);
    if (!s.backend) {
        // The front end is already bound; dropping it lets a later Start begin afresh.
        s.http.reset();
        return false;
    }
    s.http->Serve(std::move(callbacks));
    s.running = true;
    core::LogMessage(
        core::Format("backend: serving {0} on {1}", s.backend->GetStorage().Describe(), BaseUrl()));
    return true;
}

void Server::Stop() {
    State& s = *m_state;
    {
        // Testing and clearing the flag in one locked step lets just one of several concurrent
        // callers go on. The others return at once, perhaps before the front end has stopped. The
        // lock is released before the shutdown, so that a slow one does not hold up threads that
        // need the mutex.
        std::lock_guard lock(s.mutex);
        if (!s.running) return;
        s.running = false;
    }
    s.http->Stop();
    s.http.reset();
    s.stopped.notify_all();
}

// Returns at once when the server is not running, which includes a call before Start.
void Server::Wait() {
    std::unique_lock lock(m_state->mutex);
    m_state->stopped.wait(lock, [&] { return !m_state->running; });
}

bool Server::Running() const {
    return m_state->running;
}
// Zero until a Start has bound the port; Stop leaves the last value in place.
int Server::Port() const {
    return m_state->port;
}
std::string Server::BaseUrl() const {
    std::string host = m_state->config.listen;
    // A wildcard address is for listening, not for connecting, so the URL names loopback instead.
    if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
    return core::Format("{0}://{1}:{2}/", m_state->tls ? "https" : "http", host, m_state->port);
}
const std::string& Server::Error() const {
    return m_state->error;
}
const std::string& Server::SecretKey() const {
    return m_state->config.secretKey;
}
// After a successful Start the port here is the bound one, and publicUrl is filled in if it was
// empty.
const Config& Server::ResolvedConfig() const {
    return m_state->config;
}
// Valid only once Start has succeeded, since the pointer is null before that. The backend outlives
// Stop, but another Start replaces it and leaves old references dangling.
Backend& Server::GetBackend() {
    return *m_state->backend;
}

}  // namespace backend
