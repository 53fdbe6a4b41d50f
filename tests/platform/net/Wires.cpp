/*
 * Turns a wire name into its implementation; a name other than "udp", even an unknown one, yields
 * the hub wire.
 */
#include "tests/platform/net/NetHarness.h"
#include "tests/platform/net/UdpWire.h"

namespace net::test {

std::vector<std::string> AvailableWires() {
    return {"hub", "udp"};
}

std::unique_ptr<Wire> MakeWire(const std::string& name, ServiceSettings settings) {
    if (name == "udp") return MakeUdpWire(std::move(settings));
    return std::make_unique<HubWire>(std::move(settings));
}

}  // namespace net::test
