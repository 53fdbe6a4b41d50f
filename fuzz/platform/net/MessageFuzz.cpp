// Decodes arbitrary bytes as a message in both directions; an accepted message re-encodes.
#include <cstdint>
#include <cstdlib>

#include "platform/net/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (net::Direction d : {net::Direction::ToService, net::Direction::ToClient}) {
        auto m = net::DecodeMessage(d, {data, size});
        if (!m) continue;
        if (!net::EncodeMessage(d, m->code, m->args)) std::abort();
    }
    return 0;
}
