/*
 * Runs HTTP requests over one libcurl multi handle. Start builds a Transfer and attaches it; after
 * that the work is done in Poll, which lets libcurl make progress, turns finished transfers into
 * replies and runs their callbacks. Wait only sleeps until there may be something for Poll to do.
 * A request passes from transfers, or from failedEarly when set-up failed, into ready, and from
 * there to Complete. The client's state has no lock, and it holds just a weak reference to a
 * request in progress, so a caller who lets go of the request aborts it.
 */
#include "platform/http/Client.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/http/Form.h"

namespace http {

namespace {

// libcurl's process-wide set-up is not per world: it runs once for the process.
void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl keeps raw pointers to this object, its error buffer and its postBody, so it must not
// move while a transfer runs. Holding it by unique_ptr lets it pass from Start into the map
// without changing its address.
struct Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::weak_ptr<Request> request;
    std::string postBody;  // libcurl reads it in place, so it lives as long as the transfer
    std::string response;
    std::string statusLine;
    size_t maxReplyBytes = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool attached = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 100 and 90 bytes
    // stored there is room for 10, so a block of 11 is refused whole.
    if (bytes > transfer->maxReplyBytes - std::min(transfer->maxReplyBytes, transfer->response.size())) {
        transfer->tooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    transfer->response.append(data, bytes);
    return bytes;
}

// Keeps the last status line ("HTTP/1.1 404 Not Found"): after redirects, the final one.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.size() > 5 && line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        transfer->statusLine.assign(line);
    }
    return size * count;
}

Reply NetworkFailure(std::string error) {
    Reply reply;
    reply.networkError = true;
    reply.error = std::move(error);
    return reply;
}

}  // namespace

struct Client::Impl {
    ClientOptions options;
    CURLM* multi = nullptr;
    // Keyed by the easy handle because that is what libcurl's completion messages carry.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    // Requests that could not even be set up; they fail at the next poll, like any other.
    std::vector<std::pair<std::weak_ptr<Request>, Reply>> failedEarly;
    // Completed, waiting for their callbacks; kept here so that a callback that throws delays
    // the others to the next poll instead of losing them.
    std::deque<std::pair<std::shared_ptr<Request>, Reply>> ready;
    // Set while Poll runs, so a Poll called from a callback returns at once instead of
    // re-entering.
    bool polling = false;
    bool shuttingDown = false;

    std::shared_ptr<Request> Start(Method method, std::string_view url, std::string body);
    void Drop(CURL* easy);
    Reply Finish(Transfer& transfer, CURLcode result);
};

Client::Client(ClientOptions options) : m_impl(std::make_unique<Impl>()) {
    EnsureCurlGlobal();
    m_impl->options = std::move(options);
    m_impl->multi = curl_multi_init();
}

Client::~Client() {
    // Replies that already arrived are delivered as they are.
    while (!m_impl->ready.empty()) {
        auto [request, reply] = std::move(m_impl->ready.front());
        m_impl->ready.pop_front();
        request->Complete(std::move(reply));
    }
    // Strong references are taken before Drop destroys the transfers that hold the weak ones.
    // Requests started by the callbacks above are still accepted and are caught here too.
    std::vector<std::shared_ptr<Request>> pending;
    for (auto& [easy, transfer] : m_impl->transfers)
        if (auto request = transfer->request.lock()) pending.push_back(std::move(request));
    for (auto& [weak, reply] : m_impl->failedEarly)
        if (auto request = weak.lock()) pending.push_back(std::move(request));
    m_impl->failedEarly.clear();
    while (!m_impl->transfers.empty()) m_impl->Drop(m_impl->transfers.begin()->first);
    // The loop above has already detached and cleaned up the easy handles, as libcurl wants before
    // the multi handle goes.
    if (m_impl->multi) curl_multi_cleanup(m_impl->multi);
    m_impl->multi = nullptr;
    // From here a callback that starts another request gets it failed at once.
    m_impl->shuttingDown = true;
    for (auto& request : pending) request->Complete(NetworkFailure("HTTP client shut down"));
}

std::shared_ptr<Request> Client::Post(std::string_view url, const Form& form) {
    return m_impl->Start(Method::Post, url, form.Encode());
}

std::shared_ptr<Request> Client::Get(std::string_view url) {
    return m_impl->Start(Method::Get, url, {});
}

std::shared_ptr<Request> Client::Impl::Start(Method method, std::string_view url, std::string body) {
    auto request = std::make_shared<Request>(method, std::string(url));
    if (shuttingDown) {
        request->Complete(NetworkFailure("HTTP client shut down"));
        return request;
    }
    auto transfer = std::make_unique<Transfer>();
    // A missing multi handle is treated like a failed easy handle. The failure waits in
    // failedEarly, so the caller has the request in hand before it completes.
    transfer->easy.reset(multi ? curl_easy_init() : nullptr);
    if (!transfer->easy) {
        failedEarly.emplace_back(request, NetworkFailure("Could not start the HTTP transfer"));
        return request;
    }
    CURL* easy = transfer->easy.get();
    transfer->request = request;
    transfer->postBody = std::move(body);
    transfer->maxReplyBytes = options.maxReplyBytes;
    curl_easy_setopt(easy, CURLOPT_URL, request->Url().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // No total time limit is set: a transfer is given up when it stays below lowSpeedBytes per
    // second for lowSpeedSeconds, so a long but steady download may finish.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    // Zero or less turns redirects off, and the redirect reply itself then comes back.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
    if (method == Method::Post) {
        // No "Expect: 100-continue" round trip for larger forms.
        transfer->headers.reset(curl_slist_append(nullptr, "Expect:"));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postBody.c_str());
        // An explicit length keeps a body with zero bytes in it whole; without it libcurl would
        // stop at the first one.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer->postBody.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        failedEarly.emplace_back(request, NetworkFailure("Could not start the HTTP transfer"));
        return request;
    }
    transfer->attached = true;
    transfers.emplace(easy, std::move(transfer));
    return request;
}

void Client::Impl::Drop(CURL* easy) {
    auto it = transfers.find(easy);
    if (it == transfers.end()) return;
    // The easy handle has to leave the multi handle before erase cleans it up.
    if (it->second->attached) curl_multi_remove_handle(multi, easy);
    transfers.erase(it);
}

Reply Client::Impl::Finish(Transfer& transfer, CURLcode result) {
    Reply reply;
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    reply.status = status;
    reply.body = std::move(transfer.response);
    // Tested first: stopping in WriteBody makes libcurl report a write error too, and this text
    // says why. The partial body is thrown away here, while other failures and HTTP errors keep
    // what arrived.
    if (transfer.tooLarge) {
        reply.networkError = true;
        reply.body.clear();
        reply.error = "Reply larger than " + std::to_string(options.maxReplyBytes) + " bytes";
    } else if (result != CURLE_OK) {
        reply.networkError = true;
        reply.error =
            transfer.errorBuffer[0] ? std::string(transfer.errorBuffer) : curl_easy_strerror(result);
    } else if (status >= 400) {
        reply.httpError = true;
        reply.error = transfer.statusLine.empty() ? "HTTP " + std::to_string(status) : transfer.statusLine;
    }
    return reply;
}

void Client::Poll() {
    Impl& impl = *m_impl;
    if (impl.polling) return;
    impl.polling = true;

    // Clears the flag on the way out even when a callback throws; otherwise later polls would
    // return without doing anything.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{impl.polling};

    for (auto& [weak, reply] : impl.failedEarly)
        if (auto request = weak.lock()) impl.ready.emplace_back(std::move(request), std::move(reply));
    impl.failedEarly.clear();

    // Owners that let go or cancelled: abort their transfers before spending more on them.
    std::vector<CURL*> gone;
    // Collected first, since Drop erases from the map this loop walks.
    for (auto& [easy, transfer] : impl.transfers) {
        auto request = transfer->request.lock();
        if (!request || request->Cancelled()) gone.push_back(easy);
    }
    for (CURL* easy : gone) impl.Drop(easy);

    if (!impl.transfers.empty()) {
        int running = 0;
        curl_multi_perform(impl.multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(impl.multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Handle and result are copied out because the message is no longer valid once Drop
            // removes the handle.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            auto it = impl.transfers.find(easy);
            if (it == impl.transfers.end()) continue;
            // Finish reads the transfer, so it runs before Drop. When no one holds the request any
            // more, the result is discarded.
            if (auto request = it->second->request.lock())
                impl.ready.emplace_back(std::move(request), impl.Finish(*it->second, result));
            impl.Drop(easy);
        }
    }

    // Callbacks run last, when the client's own bookkeeping is consistent again.
    while (!impl.ready.empty()) {
        // Taken off the queue before the callback runs, so one that throws is not called again at
        // the next poll.
        auto [request, reply] = std::move(impl.ready.front());
        impl.ready.pop_front();
        request->Complete(std::move(reply));
    }
}

void Client::Wait(int maxMilliseconds) {
    // Does not sleep when the next Poll already has something to deliver, or when nothing is
    // running. A negative time counts as zero.
    if (!m_impl->failedEarly.empty() || !m_impl->ready.empty() || m_impl->transfers.empty()) return;
    int ready = 0;
    curl_multi_poll(m_impl->multi, nullptr, 0, maxMilliseconds < 0 ? 0 : maxMilliseconds, &ready);
}

// Includes finished requests still waiting for their callback; Poll takes each out of ready just
// before Complete.
size_t Client::ActiveCount() const {
    return m_impl->transfers.size() + m_impl->failedEarly.size() + m_impl->ready.size();
}

}  // namespace http
