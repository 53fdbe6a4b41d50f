#include "servers/backend/HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "servers/backend/HttpHead.h"
#include "servers/backend/WorkLane.h"

namespace backend {

namespace {

constexpr uint64_t kListenerId = 0;
constexpr uint64_t kWakeId = 1;
constexpr int64_t kSweepMs = 50;
constexpr int64_t kDrainMs = 2000;      // a refused body is read and dropped this long at most
constexpr int64_t kStopGraceMs = 5000;  // requests being handled at a stop get this long
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMaxDrain = 16 * 1024 * 1024;

const char* Reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

std::string Serialize(const HttpResponse& response, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    out +=
        "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(response.body.size());
    out += keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    out += response.body;
    return out;
}

std::string PeerAddress(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
        return text;
    }
    const auto& six = reinterpret_cast<const sockaddr_in6&>(addr);
    if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
        inet_ntop(AF_INET, &six.sin6_addr.s6_addr[12], text, sizeof text);
        return text;
    }
    inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
    return text;
}

enum class Phase { Reading, Handling, Writing, Draining };
enum class After { KeepAlive, Close, Drain };
enum class Io { Done, Wait, Closed };

struct Conn {
    uint64_t id = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::string addr;
    Phase phase = Phase::Reading;
    int64_t deadline = 0;
    uint32_t want = EPOLLIN;  // what the pending socket operation waits for (TLS may flip it)
    std::string in;
    bool haveHead = false;
    RequestHead head;
    size_t headLength = 0;
    HttpRequest current;  // method, target and address of the request being answered (for the log)
    int64_t startMs = 0;
    std::string out;
    size_t outPos = 0;
    After after = After::KeepAlive;
    size_t drained = 0;
};

struct Completion {
    uint64_t connection = 0;
    HttpResponse response;
};

}  // namespace

struct HttpFront::State {
    FrontOptions options;
    Callbacks callbacks;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int port = 0;
    SSL_CTX* tls = nullptr;
    std::thread loop;
    std::atomic<bool> stopping{false};
    bool started = false;

    std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns;  // the loop's only
    std::unordered_map<std::string, int> perAddress;
    uint64_t nextId = 2;

    std::mutex doneMutex;
    std::vector<Completion> done;

    std::unique_ptr<WorkLane> common;
    std::unique_ptr<WorkLane> slow;

    ~State() {
        if (listenFd >= 0) ::close(listenFd);
        if (epollFd >= 0) ::close(epollFd);
        if (wakeFd >= 0) ::close(wakeFd);
        if (tls) SSL_CTX_free(tls);
    }

    // --- threads other than the loop

    void Finish(uint64_t connection, HttpResponse response) {
        bool wake = false;
        {
            std::lock_guard lock(doneMutex);
            wake = done.empty();
            done.push_back({connection, std::move(response)});
        }
        if (wake) Wake();
    }
    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    void RunJob(LaneJob& job) {
        HttpResponse response;
        try {
            response = callbacks.handle(job.request);
        } catch (...) {
            response = {500, "error: internal failure"};
        }
        Finish(job.connection, std::move(response));
    }

    // --- the loop

    void Arm(Conn& c, uint32_t events) {
        epoll_event ev{};
        ev.events = events | EPOLLONESHOT;
        ev.data.u64 = c.id;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
    }

    Io ReadSome(Conn& c, char* buffer, size_t size, size_t& got) {
        if (c.ssl) {
            const int n = SSL_read(c.ssl, buffer, static_cast<int>(size));
            if (n > 0) {
                got = static_cast<size_t>(n);
                return Io::Done;
            }
            const int error = SSL_get_error(c.ssl, n);
            ERR_clear_error();
            if (error == SSL_ERROR_WANT_READ) return c.want = EPOLLIN, Io::Wait;
            if (error == SSL_ERROR_WANT_WRITE) return c.want = EPOLLOUT, Io::Wait;
            return Io::Closed;
        }
        const ssize_t n = ::recv(c.fd, buffer, size, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return Io::Done;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return c.want = EPOLLIN, Io::Wait;
        return Io::Closed;
    }

    Io WriteSome(Conn& c, const char* data, size_t size, size_t& sent) {
        if (c.ssl) {
            const int n = SSL_write(c.ssl, data, static_cast<int>(size));
            if (n > 0) {
                sent = static_cast<size_t>(n);
                return Io::Done;
            }
            const int error = SSL_get_error(c.ssl, n);
            ERR_clear_error();
            if (error == SSL_ERROR_WANT_READ) return c.want = EPOLLIN, Io::Wait;
            if (error == SSL_ERROR_WANT_WRITE) return c.want = EPOLLOUT, Io::Wait;
            return Io::Closed;
        }
        const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) {
            sent = static_cast<size_t>(n);
            return Io::Done;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return c.want = EPOLLOUT, Io::Wait;
        return Io::Closed;
    }

    void Close(Conn& c) {
        if (c.ssl) SSL_free(c.ssl);
        ::close(c.fd);
        if (auto it = perAddress.find(c.addr); it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
        conns.erase(c.id);  // c is gone after this
    }

    void Accept() {
        while (true) {
            sockaddr_storage addr{};
            socklen_t length = sizeof addr;
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // EAGAIN, or out of descriptors until some close
            const std::string peer = PeerAddress(addr);
            int& count = perAddress[peer];
            if (stopping || static_cast<int>(conns.size()) >= options.maxConnections ||
                count >= options.maxPerAddress) {
                if (!tls) {
                    static const std::string refusal = Serialize({503, "error: too many connections"}, false);
                    [[maybe_unused]] ssize_t n = ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
                }
                ::close(fd);
                if (count == 0) perAddress.erase(peer);
                continue;
            }
            ++count;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto conn = std::make_unique<Conn>();
            conn->id = nextId++;
            conn->fd = fd;
            conn->addr = peer;
            conn->deadline = SteadyMs() + options.headTimeoutMs;
            if (tls) {
                conn->ssl = SSL_new(tls);
                SSL_set_fd(conn->ssl, fd);
                SSL_set_accept_state(conn->ssl);
            }
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLONESHOT;
            ev.data.u64 = conn->id;
            epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
            conns.emplace(conn->id, std::move(conn));
        }
    }

    // A reply of the front itself; the connection is closed after it.
    void Refuse(Conn& c, int status, const std::string& text) {
        if (!c.haveHead) {
            c.current = {"-", "-", {}, c.addr};
            c.startMs = SteadyMs();
        }
        Respond(c, {status, "error: " + text}, After::Drain);
    }

    void Respond(Conn& c, const HttpResponse& response, After after) {
        if (stopping && after == After::KeepAlive) after = After::Close;
        c.out = Serialize(response, after == After::KeepAlive);
        c.outPos = 0;
        c.after = after;
        c.phase = Phase::Writing;
        c.deadline = SteadyMs() + options.writeTimeoutMs;
        if (callbacks.log)
            callbacks.log(c.current, response.status, response.body.size(), SteadyMs() - c.startMs);
        Write(c);
    }

    void Write(Conn& c) {
        while (c.outPos < c.out.size()) {
            size_t sent = 0;
            const Io io = WriteSome(c, c.out.data() + c.outPos, c.out.size() - c.outPos, sent);
            if (io == Io::Wait) return Arm(c, c.want);
            if (io == Io::Closed) return Close(c);
            c.outPos += sent;
        }
        c.out.clear();
        switch (c.after) {
            case After::KeepAlive:
                c.phase = Phase::Reading;
                c.deadline = SteadyMs() + options.headTimeoutMs;
                c.current = {};
                c.want = EPOLLIN;
                return Process(c);  // a request sent ahead may be waiting already
            case After::Close:
                return Close(c);
            case After::Drain:
                // Read what the client still sends so that closing does not reset the
                // connection before it has read the reply.
                if (c.ssl) SSL_shutdown(c.ssl);
                ::shutdown(c.fd, SHUT_WR);
                c.phase = Phase::Draining;
                c.deadline = SteadyMs() + kDrainMs;
                c.want = EPOLLIN;
                return Arm(c, c.want);
        }
    }

    void Read(Conn& c) {
        char buffer[kReadChunk];
        const size_t cap = options.maxHead + options.maxBody + kReadChunk;
        while (c.phase == Phase::Draining || c.in.size() < cap) {
            size_t got = 0;
            const Io io = ReadSome(c, buffer, sizeof buffer, got);
            if (io == Io::Closed) return Close(c);
            if (io == Io::Wait) break;
            if (c.phase == Phase::Draining) {
                c.drained += got;
                if (c.drained > kMaxDrain) return Close(c);
                continue;
            }
            c.in.append(buffer, got);
        }
        if (c.phase == Phase::Draining) return Arm(c, c.want);
        Process(c);
    }

    // Turns the bytes read into a request when they make one; otherwise waits for more.
    void Process(Conn& c) {
        const int64_t now = SteadyMs();
        if (!c.haveHead) {
            HeadParse parse = ParseRequestHead(c.in, options.maxHead);
            if (parse.outcome == HeadParse::Outcome::Refused)
                return Refuse(c, parse.status, "malformed request");
            if (parse.outcome == HeadParse::Outcome::Incomplete) return Arm(c, c.want);
            c.haveHead = true;
            c.head = std::move(parse.head);
            c.headLength = parse.length;
            c.startMs = now;
            c.current = {c.head.method, c.head.target, {}, c.addr};
            if (c.head.contentLength > options.maxBody) return Refuse(c, 413, "request too large");
            const int64_t chunks = static_cast<int64_t>((c.head.contentLength + 65535) / 65536);
            c.deadline = now + options.bodyTimeoutMs + chunks * options.bodyMsPer64KiB;
            if (c.head.expectContinue && !c.ssl && c.in.size() < c.headLength + c.head.contentLength) {
                static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                size_t sent = 0;
                WriteSome(c, kContinue.data(), kContinue.size(), sent);  // best effort: tiny
            }
        }
        const size_t need = c.headLength + static_cast<size_t>(c.head.contentLength);
        if (c.in.size() < need) return Arm(c, c.want);

        LaneJob job;
        job.connection = c.id;
        job.request = c.current;
        job.request.body = c.in.substr(c.headLength, static_cast<size_t>(c.head.contentLength));
        job.queuedMs = now;
        c.in.erase(0, need);
        c.haveHead = false;
        c.after = c.head.keepAlive ? After::KeepAlive : After::Close;
        c.phase = Phase::Handling;
        const bool slowLane = callbacks.slow && callbacks.slow(job.request);
        if (slowLane && !slow->Push(job)) return Respond(c, callbacks.busy(job.request), c.after);
        if (!slowLane) common->Push(job);
    }

    void Completed() {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
        std::vector<Completion> batch;
        {
            std::lock_guard lock(doneMutex);
            batch.swap(done);
        }
        for (auto& item : batch) {
            auto it = conns.find(item.connection);
            if (it == conns.end() || it->second->phase != Phase::Handling) continue;
            Respond(*it->second, item.response, it->second->after);
        }
    }

    void Sweep(int64_t now) {
        std::vector<uint64_t> late;
        for (auto& [id, conn] : conns)
            if (conn->phase != Phase::Handling && conn->deadline <= now) late.push_back(id);
        for (uint64_t id : late) {
            Conn& c = *conns.at(id);
            if (c.phase == Phase::Reading && (c.haveHead || !c.in.empty()) && callbacks.log) {
                // A request that did not arrive in time: logged, then dropped without a reply.
                HttpRequest request = c.current;
                request.remoteAddr = c.addr;
                callbacks.log(request, 408, 0, now - c.startMs);
            }
            Close(c);
        }
        slow->Expire(now);
    }

    void Loop() {
        std::vector<epoll_event> events(256);
        int64_t lastSweep = SteadyMs();
        int64_t stopDeadline = 0;
        while (true) {
            if (stopping && stopDeadline == 0) {
                stopDeadline = SteadyMs() + kStopGraceMs;
                epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                std::vector<uint64_t> idle;
                for (auto& [id, conn] : conns)
                    if (conn->phase == Phase::Reading || conn->phase == Phase::Draining) idle.push_back(id);
                for (uint64_t id : idle) Close(*conns.at(id));
            }
            if (stopping && (conns.empty() || SteadyMs() >= stopDeadline)) break;
            const int n = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()),
                                     static_cast<int>(kSweepMs));
            for (int i = 0; i < n; ++i) {
                const uint64_t id = events[static_cast<size_t>(i)].data.u64;
                if (id == kListenerId) {
                    Accept();
                } else if (id == kWakeId) {
                    Completed();
                } else if (auto it = conns.find(id); it != conns.end()) {
                    Conn& c = *it->second;
                    if (c.phase == Phase::Writing) {
                        Write(c);
                    } else if (c.phase == Phase::Reading || c.phase == Phase::Draining) {
                        Read(c);
                    }
                }
            }
            const int64_t now = SteadyMs();
            if (now - lastSweep >= kSweepMs) {
                lastSweep = now;
                Sweep(now);
            }
        }
        std::vector<uint64_t> left;
        for (auto& [id, conn] : conns) left.push_back(id);
        for (uint64_t id : left) Close(*conns.at(id));
    }

    bool Listen(std::string& error) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(options.port);
        if (getaddrinfo(options.listen.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            error = "cannot resolve " + options.listen;
            return false;
        }
        for (addrinfo* ai = found; ai && listenFd < 0; ai = ai->ai_next) {
            const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            const int one = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
                listenFd = fd;
            } else {
                ::close(fd);
            }
        }
        freeaddrinfo(found);
        if (listenFd < 0) {
            error = "cannot listen on " + options.listen + ":" + service;
            return false;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
        port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                                : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
        return true;
    }

    bool LoadTls(std::string& error) {
        if (options.tlsCert.empty()) return true;
        tls = SSL_CTX_new(TLS_server_method());
        if (!tls || SSL_CTX_use_certificate_chain_file(tls, options.tlsCert.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls, options.tlsKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls) != 1) {
            ERR_clear_error();
            error = "cannot load TLS certificate or key";
            return false;
        }
        SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION);
        SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // A peer that goes away mid-write must not kill the process.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }
};

HttpFront::HttpFront() : m_state(std::make_unique<State>()) {}
HttpFront::~HttpFront() {
    Stop();
}

bool HttpFront::Bind(const FrontOptions& options, std::string& error) {
    Stop();
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.options = options;
    if (!s.LoadTls(error) || !s.Listen(error)) return false;
    s.epollFd = epoll_create1(EPOLL_CLOEXEC);
    s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.epollFd < 0 || s.wakeFd < 0) {
        error = "cannot create the event loop";
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenerId;
    epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.listenFd, &ev);
    ev.data.u64 = kWakeId;
    epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.wakeFd, &ev);
    return true;
}

void HttpFront::Serve(Callbacks callbacks) {
    State& s = *m_state;
    if (s.started) return;
    s.callbacks = std::move(callbacks);
    const FrontOptions& options = s.options;
    State* state = &s;
    auto run = [state](LaneJob& job) { state->RunJob(job); };
    s.common = std::make_unique<WorkLane>(WorkLane::Limits{options.workers, 0, 0}, run, run);
    s.slow = std::make_unique<WorkLane>(
        WorkLane::Limits{options.slowWorkers, options.slowQueue, options.slowWaitMs}, run,
        [state](LaneJob& job) { state->Finish(job.connection, state->callbacks.busy(job.request)); });
    s.loop = std::thread([state] { state->Loop(); });
    s.started = true;
}

void HttpFront::Stop() {
    State& s = *m_state;
    if (!s.started) return;
    s.started = false;
    s.stopping = true;
    s.Wake();
    s.loop.join();
    s.slow.reset();
    s.common.reset();
}

int HttpFront::Port() const {
    return m_state->port;
}

}  // namespace backend
