/*
 * Serves HTTP/1.1, with or without TLS, from several epoll threads and two worker lanes. A loop
 * accepts a connection, collects bytes until they make a whole request and pushes it to the common
 * or the slow lane. The worker calls the handler and sends the reply itself, or hands the
 * connection back to its loop by id. The atomic phase tells which thread may touch a connection.
 * Bind has to succeed before Serve does anything, and Stop joins the loops before it drops the
 * lanes.
 */
#include "servers/backend/HttpFront.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// Epoll events carry these ids or a connection's id; connection ids start at 2 to stay clear of
// them.
constexpr uint64_t kListenerId = 0;
constexpr uint64_t kWakeId = 1;
// Both the longest epoll wait and the least time between sweeps, so deadlines are noticed a little
// late rather than exactly.
constexpr int64_t kSweepMs = 50;
constexpr int64_t kDrainMs = 2000;  // a refused body is read and dropped this long at most
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMaxDrain = 16 * 1024 * 1024;

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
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

// Content-Length is the body's size in bytes; on a kept connection the client finds the end of the
// reply by it.
std::string Serialize(const HttpResponse& response, bool keepAlive) {
    std::string out;
    out.reserve(128 + response.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += Reason(response.status);
    out += "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: ";
    out += std::to_string(response.body.size());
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
    // A listener for both families reports IPv4 clients as mapped IPv6 addresses. Writing the last
    // four bytes in dotted form gives such a client the same text, and so the same per-address
    // count, as on a plain IPv4 listener.
    if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
        inet_ntop(AF_INET, &six.sin6_addr.s6_addr[12], text, sizeof text);
        return text;
    }
    inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
    return text;
}

// A request goes Reading, Handling, Writing and back to Reading. A worker that sends the whole
// reply itself skips Writing, and Draining follows a refusal.
enum class Phase { Reading, Handling, Writing, Draining };
enum class After { KeepAlive, Close, Drain };
// Wait means that c.want now holds the event to arm for; Closed means that the connection is
// finished, by the peer or by an error.
enum class Io { Done, Wait, Closed };

}  // namespace

class EventLoop;

// One client connection. Its loop owns it, except while a worker handles its request (phase
// Handling): then only that worker touches it, and the loop neither reads it nor frees it.
struct FrontConnection {
    EventLoop* loop = nullptr;
    // Epoll events and the hand-back list name connections by id, not by pointer, so a late one
    // for a closed connection simply finds nothing in the map.
    uint64_t id = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::string addr;
    std::atomic<Phase> phase{Phase::Reading};
    int64_t deadline = 0;     // written before phase leaves Handling, read by the loop after
    uint32_t want = EPOLLIN;  // what the pending socket operation waits for (TLS may flip it)
    // May hold the start of the next request behind the current one, when the client sends ahead.
    std::string in;
    bool haveHead = false;
    RequestHead head;
    // Length of the head at the front of in; the body starts at this offset.
    size_t headLength = 0;
    HttpRequest current;  // method, target and address of the request being answered (for the log)
    int64_t startMs = 0;
    std::string out;
    size_t outPos = 0;
    After after = After::KeepAlive;
    size_t drained = 0;
};

namespace {

// What an SSL_read or SSL_write that returned n means; TLS may need the other direction first.
Io TlsOutcome(FrontConnection& c, int n, size_t& count) {
    if (n > 0) {
        count = static_cast<size_t>(n);
        return Io::Done;
    }
    // SSL_get_error looks at the thread's error queue, so it comes directly after the call it
    // judges. Clearing the queue then keeps this error from being blamed on another connection
    // served by the same thread.
    const int error = SSL_get_error(c.ssl, n);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ) return c.want = EPOLLIN, Io::Wait;
    if (error == SSL_ERROR_WANT_WRITE) return c.want = EPOLLOUT, Io::Wait;
    return Io::Closed;
}

Io ReadSome(FrontConnection& c, char* buffer, size_t size, size_t& got) {
    if (c.ssl) return TlsOutcome(c, SSL_read(c.ssl, buffer, static_cast<int>(size)), got);
    const ssize_t n = ::recv(c.fd, buffer, size, 0);
    if (n > 0) {
        got = static_cast<size_t>(n);
        return Io::Done;
    }
    // A return of 0 is the peer's orderly close and falls through to Closed. An interrupted call
    // counts as Wait, since arming again reports data that is still there.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return c.want = EPOLLIN, Io::Wait;
    return Io::Closed;
}

Io WriteSome(FrontConnection& c, const char* data, size_t size, size_t& sent) {
    if (c.ssl) return TlsOutcome(c, SSL_write(c.ssl, data, static_cast<int>(size)), sent);
    // MSG_NOSIGNAL turns a write to a vanished peer into an error return instead of a SIGPIPE.
    // OpenSSL's own writes have no such flag, so LoadTls ignores the signal.
    const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
        sent = static_cast<size_t>(n);
        return Io::Done;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return c.want = EPOLLOUT, Io::Wait;
    return Io::Closed;
}

// Writes what is left of c.out without waiting; Done when all of it went out.
Io Flush(FrontConnection& c) {
    while (c.outPos < c.out.size()) {
        size_t sent = 0;
        const Io io = WriteSome(c, c.out.data() + c.outPos, c.out.size() - c.outPos, sent);
        if (io != Io::Done) return io;
        // The position lives in the connection, so after a Wait the next call goes on from here,
        // even on another thread.
        c.outPos += sent;
    }
    return Io::Done;
}

}  // namespace

struct HttpFront::State {
    FrontOptions options;
    Callbacks callbacks;
    int listenFd = -1;
    int port = 0;
    SSL_CTX* tls = nullptr;
    std::atomic<bool> stopping{false};
    bool started = false;

    // Guards perAddress and total, which all loops change as they accept and close.
    std::mutex addressMutex;
    std::unordered_map<std::string, int> perAddress;
    int total = 0;

    std::vector<std::unique_ptr<EventLoop>> loops;
    std::unique_ptr<WorkLane> common;
    std::unique_ptr<WorkLane> slow;

    ~State();
    bool Listen(std::string& error);
    bool LoadTls(std::string& error);

    // A place for a new connection from addr, or false when a bound is reached.
    bool Admit(const std::string& addr) {
        std::lock_guard lock(addressMutex);
        int& count = perAddress[addr];
        if (total >= options.maxConnections || count >= options.maxPerAddress) {
            // The lookup above created an entry with count 0; dropping it keeps refused addresses
            // from piling up in the map.
            if (count == 0) perAddress.erase(addr);
            return false;
        }
        ++count;
        ++total;
        return true;
    }
    // Must run once for each successful Admit; Close does it. An address leaves the map with its
    // last connection.
    void Leave(const std::string& addr) {
        std::lock_guard lock(addressMutex);
        --total;
        if (auto it = perAddress.find(addr); it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
    }

    // On a worker: handles the request and writes the reply itself when it can.
    void RunJob(LaneJob& job);
    // On any thread holding the job: the reply goes out.
    void Answer(LaneJob& job, const HttpResponse& response);
};

// One event thread with its own connections. Every loop accepts from the shared listener.
class EventLoop {
public:
    // A descriptor that cannot be made stays negative and no exception is thrown, so Bind has to
    // ask Ok before the loop is used.
    explicit EventLoop(HttpFront::State& front) : m_front(front) {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~EventLoop() {
        if (m_thread.joinable()) m_thread.join();
        if (m_epoll >= 0) ::close(m_epoll);
        if (m_wake >= 0) ::close(m_wake);
    }
    bool Ok() const { return m_epoll >= 0 && m_wake >= 0; }

    void Start() {
        epoll_event ev{};
        // EPOLLEXCLUSIVE keeps one new connection from waking every loop that waits on the shared
        // listener.
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.u64 = kListenerId;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_front.listenFd, &ev);
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeId;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
        m_thread = std::thread([this] { Run(); });
    }
    // The eventfd keeps its count until it is read, so a wake sent while the loop is busy is seen
    // at its next epoll_wait.
    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

    // From a worker: the connection's reply is in c.out; the loop writes the rest.
    void HandBack(FrontConnection& c) {
        bool wake = false;
        {
            std::lock_guard lock(m_doneMutex);
            // Only the first id in an empty list needs a wake, because Completed takes the whole
            // list at once. The phase stays Handling until then, so the sweep leaves the
            // connection alone.
            wake = m_done.empty();
            m_done.push_back(c.id);
        }
        if (wake) Wake();
    }

    // From the worker that finished c's request, after its reply went out whole: c waits for
    // the next request. The worker lets go of c here.
    void Rearm(FrontConnection& c) {
        // Copied because c may not be touched after the phase store below: from then on the loop
        // may close and free it.
        const int fd = c.fd;
        const uint64_t id = c.id;
        c.deadline = SteadyMs() + m_front.options.headTimeoutMs;
        c.current = {};
        c.want = EPOLLIN;
        // The release pairs with the loop's acquire loads, so a loop that sees Reading also sees
        // the deadline and the other fields written before it.
        c.phase.store(Phase::Reading, std::memory_order_release);
        epoll_event ev{};
        // One-shot arming left the socket silent during handling. Arming it again also reports
        // bytes that arrived in the meantime.
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.u64 = id;
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
    }

    // Runs on event threads and workers alike, so the log callback has to stand concurrent calls.
    // It reads c.current, so it must come before that is reset.
    void Log(FrontConnection& c, int status, size_t bytes) {
        if (m_front.callbacks.log) m_front.callbacks.log(c.current, status, bytes, SteadyMs() - c.startMs);
    }

private:
    using Conn = FrontConnection;

    void Arm(Conn& c, uint32_t events) {
        epoll_event ev{};
        ev.events = events | EPOLLONESHOT;
        ev.data.u64 = c.id;
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
    }

    // Callers must return without using c again. The TLS object goes before its descriptor, and
    // the map entry, which owns c, goes last.
    void Close(Conn& c) {
        if (c.ssl) SSL_free(c.ssl);
        ::close(c.fd);
        m_front.Leave(c.addr);
        m_conns.erase(c.id);  // c is gone after this
    }

    void Accept() {
        while (true) {
            sockaddr_storage addr{};
            socklen_t length = sizeof addr;
            const int fd = ::accept4(m_front.listenFd, reinterpret_cast<sockaddr*>(&addr), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // none left, or out of descriptors until some close
            std::string peer = PeerAddress(addr);
            if (m_front.stopping || !m_front.Admit(peer)) {
                // A TLS client could not read a plain-text reply before the handshake, so it is
                // just closed.
                if (!m_front.tls) {
                    static const std::string refusal = Serialize({503, "error: too many connections"}, false);
                    [[maybe_unused]] ssize_t n = ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
                }
                ::close(fd);
                continue;
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto conn = std::make_unique<Conn>();
            conn->loop = this;
            conn->id = m_nextId++;
            conn->fd = fd;
            conn->addr = std::move(peer);
            // Partial reads do not move this deadline: the whole head, and the TLS handshake
            // before it, must fit in the one timeout.
            conn->deadline = SteadyMs() + m_front.options.headTimeoutMs;
            if (m_front.tls) {
                conn->ssl = SSL_new(m_front.tls);
                SSL_set_fd(conn->ssl, fd);
                // There is no handshake phase: the first SSL_read carries it out and asks for
                // reads or writes through c.want.
                SSL_set_accept_state(conn->ssl);
            }
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLONESHOT;
            ev.data.u64 = conn->id;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
            m_conns.emplace(conn->id, std::move(conn));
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
        // Decided before serializing, so that the Connection header tells the client what will
        // really happen.
        if (m_front.stopping && after == After::KeepAlive) after = After::Close;
        c.out = Serialize(response, after == After::KeepAlive);
        c.outPos = 0;
        c.after = after;
        Log(c, response.status, response.body.size());
        c.phase = Phase::Writing;
        c.deadline = SteadyMs() + m_front.options.writeTimeoutMs;
        Write(c);
    }

    // Sends what is left of the reply, then does what c.after says. It may close c, so callers
    // must not use c afterwards.
    void Write(Conn& c) {
        const Io io = Flush(c);
        if (io == Io::Wait) return Arm(c, c.want);
        if (io == Io::Closed) return Close(c);
        c.out.clear();
        switch (c.after) {
            case After::KeepAlive:
                if (m_front.stopping) return Close(c);
                c.phase = Phase::Reading;
                c.deadline = SteadyMs() + m_front.options.headTimeoutMs;
                c.current = {};
                c.want = EPOLLIN;
                // Bytes already in c.in raise no new socket event, so they have to be looked at
                // now. With none, Process just arms for reading.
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
        // Room for one request of the largest size plus a chunk. Past that, further bytes wait in
        // the socket, so a fast sender cannot grow c.in at will.
        const size_t cap = m_front.options.maxHead + m_front.options.maxBody + kReadChunk;
        const bool draining = c.phase == Phase::Draining;
        while (draining || c.in.size() < cap) {
            size_t got = 0;
            const Io io = ReadSome(c, buffer, sizeof buffer, got);
            if (io == Io::Closed) return Close(c);
            if (io == Io::Wait) break;
            if (draining) {
                c.drained += got;
                if (c.drained > kMaxDrain) return Close(c);
                continue;
            }
            c.in.append(buffer, got);
            // A short plain read saves a further call that would most likely only report Wait. TLS
            // has to read on until Wait, since OpenSSL may hold decrypted bytes for which the
            // socket raises no event.
            if (got < sizeof buffer && !c.ssl) break;  // the socket is drained for now
        }
        if (draining) return Arm(c, c.want);
        Process(c);
    }

    // Turns the bytes read into a request when they make one; otherwise waits for more.
    void Process(Conn& c) {
        const FrontOptions& options = m_front.options;
        const int64_t now = SteadyMs();
        // The head is parsed once; later reads of the same request go straight to the length test
        // below.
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
            // Judged by the declared length, before the body has arrived or been stored.
            if (c.head.contentLength > options.maxBody) return Refuse(c, 413, "request too large");
            // Rounds up to whole 64 KiB pieces: 100000 bytes count as 2, 65536 as 1 and an empty
            // body as 0. Larger bodies thus get more time.
            const int64_t chunks = static_cast<int64_t>((c.head.contentLength + 65535) / 65536);
            c.deadline = now + options.bodyTimeoutMs + chunks * options.bodyMsPer64KiB;
            // The interim reply is left out when the whole body is here already, as the client is
            // then not waiting for it.
            if (c.head.expectContinue && !c.ssl && c.in.size() < c.headLength + c.head.contentLength) {
                static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                size_t sent = 0;
                WriteSome(c, kContinue.data(), kContinue.size(), sent);  // best effort: tiny
            }
        }
        const size_t need = c.headLength + static_cast<size_t>(c.head.contentLength);
        if (c.in.size() < need) return Arm(c, c.want);

        LaneJob job;
        // A bare pointer: it stays valid because Sweep and CloseIdle pass over connections in
        // phase Handling.
        job.connection = &c;
        job.request = c.current;
        job.request.body = c.in.substr(c.headLength, static_cast<size_t>(c.head.contentLength));
        job.queuedMs = now;
        // What remains is the start of a request sent ahead, so the next parse begins at the front
        // of c.in.
        c.in.erase(0, need);
        c.haveHead = false;
        c.after = c.head.keepAlive ? After::KeepAlive : After::Close;
        // This callback runs on the event thread, so a slow answer holds up all connections of
        // this loop.
        const bool slowLane = m_front.callbacks.slow && m_front.callbacks.slow(job.request);
        // Must be set before the push, as a worker may take the job at once and even finish it.
        // After a successful push c belongs to the worker and nothing here may touch it.
        c.phase = Phase::Handling;
        if (!slowLane) {
            m_front.common->Push(job);
        } else if (!m_front.slow->Push(job)) {
            // The lane did not take the job, so the loop still owns c and sends the busy reply
            // itself.
            c.phase = Phase::Reading;
            Respond(c, m_front.callbacks.busy(job.request), c.after);
        }
    }

    void Completed() {
        uint64_t count = 0;
        // Read before the list is taken. The other way round, an id added in between would have
        // its wake swallowed and would stay in the list.
        [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
        std::vector<uint64_t> batch;
        {
            std::lock_guard lock(m_doneMutex);
            batch.swap(m_done);
        }
        for (uint64_t id : batch) {
            auto it = m_conns.find(id);
            if (it == m_conns.end()) continue;
            Conn& c = *it->second;
            c.phase = Phase::Writing;
            c.deadline = SteadyMs() + m_front.options.writeTimeoutMs;
            Write(c);
        }
    }

    void Sweep(int64_t now) {
        // Collected first and closed afterwards, because Close erases from the map being walked.
        std::vector<uint64_t> late;
        for (auto& [id, conn] : m_conns) {
            // A worker may be writing the deadline at this moment, so the phase is tested before
            // anything else is read.
            if (conn->phase.load(std::memory_order_acquire) == Phase::Handling) continue;
            if (conn->deadline <= now) late.push_back(id);
        }
        for (uint64_t id : late) {
            Conn& c = *m_conns.at(id);
            // A kept connection with no bytes of a new request is merely idle and closes without a
            // log entry.
            if (c.phase == Phase::Reading && (c.haveHead || !c.in.empty())) {
                // A request that did not arrive in time: logged, then dropped without a reply.
                if (!c.haveHead) c.current = {"-", "-", {}, c.addr};
                Log(c, 408, 0);
            }
            Close(c);
        }
    }

    // Drops connections that owe no reply, half-received requests included. Those in Handling or
    // Writing stay until their reply is out or their write deadline passes.
    void CloseIdle() {
        std::vector<uint64_t> idle;
        for (auto& [id, conn] : m_conns) {
            const Phase phase = conn->phase.load(std::memory_order_acquire);
            if (phase == Phase::Reading || phase == Phase::Draining) idle.push_back(id);
        }
        for (uint64_t id : idle) Close(*m_conns.at(id));
    }

    void Run() {
        std::vector<epoll_event> events(256);
        int64_t lastSweep = SteadyMs();
        bool stopSeen = false;
        while (true) {
            if (m_front.stopping) {
                if (!stopSeen) {
                    stopSeen = true;
                    // Otherwise connections still queued on the listener would keep waking this
                    // loop while it finishes.
                    epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_front.listenFd, nullptr);
                }
                // Requests being handled still answer; everything else goes.
                CloseIdle();
                if (m_conns.empty()) break;
            }
            // The timeout makes the sweep and the stopping test run even when no socket has
            // events.
            const int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                     static_cast<int>(kSweepMs));
            for (int i = 0; i < n; ++i) {
                const uint64_t id = events[static_cast<size_t>(i)].data.u64;
                if (id == kListenerId) {
                    Accept();
                } else if (id == kWakeId) {
                    Completed();
                } else if (auto it = m_conns.find(id); it != m_conns.end()) {
                    Conn& c = *it->second;
                    const Phase phase = c.phase.load(std::memory_order_acquire);
                    if (phase == Phase::Writing) {
                        Write(c);
                    } else if (phase == Phase::Reading || phase == Phase::Draining) {
                        Read(c);
                    }
                }
            }
            const int64_t now = SteadyMs();
            if (now - lastSweep >= kSweepMs) {
                lastSweep = now;
                Sweep(now);
                // The slow lane is shared, so one loop looks after its overdue jobs for all of
                // them.
                if (this == m_front.loops.front().get()) m_front.slow->Expire(now);
            }
        }
    }

    HttpFront::State& m_front;
    int m_epoll = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::unordered_map<uint64_t, std::unique_ptr<Conn>> m_conns;
    uint64_t m_nextId = 2;
    // Guards m_done, which workers fill and the loop empties; m_conns needs no lock because only
    // the loop's thread uses it once running.
    std::mutex m_doneMutex;
    std::vector<uint64_t> m_done;
};

HttpFront::State::~State() {
    // The loops join their threads as they go, so this comes before closing the listener and the
    // TLS context they use.
    loops.clear();
    if (listenFd >= 0) ::close(listenFd);
    if (tls) SSL_CTX_free(tls);
}

void HttpFront::State::RunJob(LaneJob& job) {
    HttpResponse response;
    try {
        response = callbacks.handle(job.request);
    } catch (...) {
        // An exception must still produce a reply: without one the connection would stay in
        // Handling, which neither the sweep nor CloseIdle ends, and Stop would wait for it
        // forever.
        response = {500, "error: internal failure"};
    }
    Answer(job, response);
}

// Logs before anything is sent or handed over, since afterwards c may belong to the loop again.
void HttpFront::State::Answer(LaneJob& job, const HttpResponse& response) {
    FrontConnection& c = *job.connection;
    EventLoop& loop = *c.loop;
    const bool keepAlive = c.after == After::KeepAlive && !stopping;
    if (!keepAlive) c.after = After::Close;
    c.out = Serialize(response, keepAlive);
    c.outPos = 0;
    loop.Log(c, response.status, response.body.size());
    // The common case needs no hop back to the loop: the whole reply goes out at once and the
    // connection waits for its next request.
    if (keepAlive && c.in.empty() && Flush(c) == Io::Done) {
        c.out.clear();
        return loop.Rearm(c);
    }
    loop.HandBack(c);
}

bool HttpFront::State::Listen(std::string& error) {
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
    // The name may resolve to several addresses; the first that both binds and listens is kept,
    // the others are not used.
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
    // Asked back from the socket because port 0 lets the system choose one.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                            : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    return true;
}

bool HttpFront::State::LoadTls(std::string& error) {
    // Without a certificate path tls stays null, and that null is what selects plain HTTP
    // everywhere else.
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
    // Partial writes let Flush advance record by record. The moving-buffer mode accepts a retry
    // from a different address, which OpenSSL otherwise reports as an error.
    SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that goes away mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

HttpFront::HttpFront() : m_state(std::make_unique<State>()) {}
HttpFront::~HttpFront() {
    Stop();
}

bool HttpFront::Bind(const FrontOptions& options, std::string& error) {
    Stop();
    // A fresh state, because stopping is never set back to false and the old loops have ended.
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.options = options;
    if (!s.LoadTls(error) || !s.Listen(error)) return false;
    for (int i = 0; i < std::max(1, options.loops); ++i) {
        s.loops.push_back(std::make_unique<EventLoop>(s));
        if (!s.loops.back()->Ok()) {
            error = "cannot create an event loop";
            return false;
        }
    }
    return true;
}

// Returns at once, leaving the work to the threads. It does nothing when already serving or when
// no loop was bound.
void HttpFront::Serve(Callbacks callbacks) {
    State& s = *m_state;
    if (s.started || s.loops.empty()) return;
    s.callbacks = std::move(callbacks);
    State* state = &s;
    auto run = [state](LaneJob& job) { state->RunJob(job); };
    // Callbacks and lanes must be in place before the loops start, because the event threads use
    // them without a lock.
    s.common = std::make_unique<WorkLane>(WorkLane::Limits{s.options.workers, 0, 0}, run, run);
    s.slow = std::make_unique<WorkLane>(
        // Hashing is the long, heavy work: the event threads and the common lane go first.
        WorkLane::Limits{s.options.slowWorkers, s.options.slowQueue, s.options.slowWaitMs, 10}, run,
        [state](LaneJob& job) { state->Answer(job, state->callbacks.busy(job.request)); });
    for (auto& loop : s.loops) loop->Start();
    s.started = true;
}

void HttpFront::Stop() {
    State& s = *m_state;
    if (!s.started) return;
    s.started = false;
    // Set before the wakes, so that a woken loop finds it true. A second call returns above, since
    // started is already false.
    s.stopping = true;
    for (auto& loop : s.loops) loop->Wake();
    // The loops end once the requests being handled have answered, which needs the lanes.
    for (auto& loop : s.loops) loop->Join();
    s.slow.reset();
    s.common.reset();
}

int HttpFront::Port() const {
    return m_state->port;
}

}  // namespace backend
