#pragma once
// The in-process hub: one room service and any number of client transports in one process,
// for tests and for `kx play`. Messages travel on the host clock, which only Step moves, with
// latency, jitter and loss set per client; a seeded generator per link makes every run the
// same. Reliable messages are never lost (a "lost" one arrives a retry later) and keep their
// order; unreliable ones may be lost and are never delivered after a newer one.
#include <cstdint>
#include <memory>

#include "platform/net/RoomService.h"
#include "platform/net/Transport.h"

namespace net {

struct LinkSettings {
    double latency = 0.0;  // seconds, one way
    double jitter = 0.0;   // seconds added at random, uniform in [0, jitter]
    double loss = 0.0;     // chance in [0, 1] that a message is lost (retried when reliable)
};

struct HubCore;

class HubTransport final : public ClientTransport {
public:
    HubTransport(std::shared_ptr<HubCore> core, uint32_t linkIndex);
    ~HubTransport() override;

    void SetLink(const LinkSettings& link);
    LinkSettings Link() const;
    // A link whose round trip is `milliseconds` (half each way) with no jitter or loss.
    void SetPing(double milliseconds);
    // The service-side id of the current connection (0 when none).
    ConnectionId Connection() const;

    void Connect() override;
    void Disconnect() override;
    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Poll(const Handlers& handlers) override;
    double Now() const override;
    double ArrivalTime() const override { return m_arrival; }

private:
    std::shared_ptr<HubCore> m_core;
    uint32_t m_link;
    double m_arrival = 0;
};

class InProcessHub {
public:
    explicit InProcessHub(ServiceSettings settings = {}, uint64_t seed = 1);
    ~InProcessHub();
    InProcessHub(const InProcessHub&) = delete;
    InProcessHub& operator=(const InProcessHub&) = delete;

    std::unique_ptr<HubTransport> CreateTransport(const LinkSettings& link = {});
    // Moves the host clock on and hands the service what has arrived by then, in arrival order.
    void Step(double dt);
    double Now() const;
    RoomService& Service();
    // Messages in flight in either direction.
    size_t InFlight() const;

private:
    std::shared_ptr<HubCore> m_core;
};

}  // namespace net
