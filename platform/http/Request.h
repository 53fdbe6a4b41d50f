#pragma once
// One HTTP request as its owner sees it. The object is shared between the owner and the
// client: the client keeps only a weak reference, so when the owner lets go of its handle the
// transfer is dropped at the next poll and nothing calls back into a gone owner.
#include <functional>
#include <string>

namespace http {

enum class Method { Get, Post };

struct Reply {
    std::string body;           // the whole response body, also for error statuses
    long status = 0;            // HTTP status; 0 when no response arrived
    bool networkError = false;  // no complete response: refused, timed out, stalled, cancelled
    bool httpError = false;     // a response arrived with status 400 or above
    std::string error;          // what went wrong; empty on success

    bool Failed() const { return networkError || httpError; }
};

class Request {
public:
    using Callback = std::function<void(const Request&)>;

    Request(Method method, std::string url);
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    Method GetMethod() const { return m_method; }
    const std::string& Url() const { return m_url; }

    bool Done() const { return m_done; }
    bool Cancelled() const { return m_cancelled; }
    // Meaningful once Done().
    const Reply& GetReply() const { return m_reply; }

    // Called once, from the client's poll, when the request completes. Set on a request that is
    // already done, it runs at once. A later call replaces an earlier, not yet called, callback.
    void OnDone(Callback callback);

    // Gives up on the request: it is done at once as a network failure ("Request cancelled"),
    // the callback is dropped uncalled, and the client aborts the transfer at its next poll.
    void Cancel();

    // Records the outcome and runs the callback. Used by the transport (and by test doubles);
    // a request that is already done ignores it.
    void Complete(Reply reply);

private:
    Method m_method;
    std::string m_url;
    bool m_done = false;
    bool m_cancelled = false;
    Reply m_reply;
    Callback m_callback;
};

}  // namespace http
