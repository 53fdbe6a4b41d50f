#pragma once
#include "tests/platform/net/NetHarness.h"

namespace net::test {
// A room service behind a UDP host on 127.0.0.1 (ephemeral port) in its own thread.
std::unique_ptr<Wire> MakeUdpWire(ServiceSettings settings);
}  // namespace net::test
