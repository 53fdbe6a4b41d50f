#pragma once
// The HTTP/1.1 front of the account backend. A few event threads read the requests of every
// connection (plain or TLS), so a slow, idle or hostile client holds no thread. Complete
// requests go to worker lanes, whose workers write the reply themselves when it fits at once: the common
// lane, and a small bounded lane for the requests that hash passwords, whose jobs are answered "busy" when
// they cannot start in time. Each request must arrive within a total deadline whatever it trickles, a body
// declared over the bound is refused with 413 as soon as its head is read, and connections are bounded in
// total and per address.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace backend {

struct HttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string body;
    std::string remoteAddr;
};

struct HttpResponse {
    int status = 200;
    std::string body;
};

struct FrontOptions {
    std::string listen = "127.0.0.1";
    int port = 0;         // 0 picks a free port
    std::string tlsCert;  // both set: HTTPS
    std::string tlsKey;
    size_t maxBody = 64 * 1024;
    size_t maxHead = 16 * 1024;
    int64_t headTimeoutMs = 10000;  // from the moment the front waits for a request
    int64_t bodyTimeoutMs = 10000;  // from the end of the head, plus the time per 64 KiB below
    int64_t bodyMsPer64KiB = 1000;
    int64_t writeTimeoutMs = 10000;
    int maxConnections = 4096;
    int maxPerAddress = 64;
    int loops = 1;  // event threads
    int workers = 32;
    int slowWorkers = 4;
    size_t slowQueue = 64;
    int64_t slowWaitMs = 500;
};

class EventLoop;

class HttpFront {
public:
    struct Callbacks {
        std::function<HttpResponse(const HttpRequest&)> handle;
        std::function<bool(const HttpRequest&)> slow;          // true: the bounded lane
        std::function<HttpResponse(const HttpRequest&)> busy;  // the bounded lane is full
        // Every reply written, the front's own refusals included (ms: from the complete head).
        std::function<void(const HttpRequest&, int status, size_t bytes, int64_t ms)> log;
    };

    HttpFront();
    ~HttpFront();  // stops
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Loads the TLS certificate and listens (Port() is known from here on). False and error set
    // on failure.
    bool Bind(const FrontOptions& options, std::string& error);
    // Starts the threads; connections queued since Bind are served.
    void Serve(Callbacks callbacks);
    // Stops accepting, lets the requests being handled answer (up to a few seconds), closes
    // every connection and joins the threads. Safe to call twice.
    void Stop();
    int Port() const;

private:
    friend class EventLoop;
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace backend
