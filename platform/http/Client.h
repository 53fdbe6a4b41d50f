#pragma once
// HTTP client driven by its owner's frame loop: transfers advance only inside Poll(), which
// never blocks, and completions (with their callbacks) happen there, on the owner's thread.
// Not thread-safe; one client per world. Nothing is retried.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/Request.h"

namespace http {

class Form;

struct ClientOptions {
    // A connection that is not up within this bound fails as a network error.
    long connectTimeoutSeconds = 10;
    // A transfer that moves fewer than lowSpeedBytes per second for lowSpeedSeconds fails as a
    // network error, so that no screen waits forever on a stalled server.
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 60;
    // Redirects are followed up to this count (0: not at all).
    long maxRedirects = 8;
    // A reply body beyond this many bytes fails the transfer as a network error instead of
    // growing without end (the game's replies are a few kilobytes).
    size_t maxReplyBytes = 16 * 1024 * 1024;
    std::string userAgent = "kx";
};

class Client {
public:
    explicit Client(ClientOptions options = {});
    // Requests still in flight complete as network failures ("HTTP client shut down"); a request
    // that their callbacks start fails the same way at once.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Keep the handle as long as the reply matters: dropping it cancels the transfer.
    std::shared_ptr<Request> Post(std::string_view url, const Form& form);
    std::shared_ptr<Request> Get(std::string_view url);

    // Advances every transfer without blocking and completes the finished ones. Callbacks may
    // start or cancel requests; they must not destroy the client.
    void Poll();
    // Blocks until a transfer has something to do or maxMilliseconds passed; for loops that
    // have no frame to wait for (tools, tests). Poll() afterwards.
    void Wait(int maxMilliseconds);

    // Transfers not yet completed or dropped.
    size_t ActiveCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace http
