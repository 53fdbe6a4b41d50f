#pragma once
// The world's HTTP client, polled once per frame after Update, and the awaitable that lets a task
// wait for a request:  auto req = http::Post(url, form); co_await http::Await(req);
#include <memory>
#include <string_view>

#include "platform/engine/Task.h"
#include "platform/engine/World.h"
#include "platform/http/Client.h"
#include "platform/http/Form.h"
#include "platform/http/Request.h"

namespace http {

class HttpSystem final : public eng::WorldSystem {
public:
    explicit HttpSystem(ClientOptions options = {}) : m_client(options) {}
    void OnAfterUpdate() override { m_client.Poll(); }
    Client& GetClient() { return m_client; }

    // The current world's system, created on first use.
    static HttpSystem& Of(eng::World& world);

private:
    Client m_client;
};

// Starts a request on the current world's client.
std::shared_ptr<Request> Post(std::string_view url, const Form& form);
std::shared_ptr<Request> Get(std::string_view url);

// Resumes the awaiting task once the request is done (checked once per frame).
inline eng::WaitAwaiter Await(std::shared_ptr<Request> request) {
    return eng::Until([request = std::move(request)] { return !request || request->Done(); });
}

}  // namespace http
