#include "platform/http/Request.h"

#include <utility>

namespace http {

Request::Request(Method method, std::string url) : m_method(method), m_url(std::move(url)) {}

void Request::OnDone(Callback callback) {
    if (m_done) {
        if (callback && !m_cancelled) callback(*this);
        return;
    }
    m_callback = std::move(callback);
}

void Request::Cancel() {
    if (m_done) return;
    m_cancelled = true;
    m_done = true;
    m_callback = nullptr;
    m_reply = Reply{};
    m_reply.networkError = true;
    m_reply.error = "Request cancelled";
}

void Request::Complete(Reply reply) {
    if (m_done) return;
    m_done = true;
    m_reply = std::move(reply);
    // Moved out first: the callback may drop the owner's handle or set another callback.
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback) callback(*this);
}

}  // namespace http
