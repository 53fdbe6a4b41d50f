// Decodes arbitrary bytes as a message in both directions; an accepted message re-encodes. The
// decoding into a kept message (whose arrays earlier inputs shaped) and the encoding into a kept
// buffer agree with the plain calls.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static net::Message kept[2];
    static std::vector<uint8_t> keptBytes;
    int i = 0;
    for (net::Direction d : {net::Direction::ToService, net::Direction::ToClient}) {
        net::Message& into = kept[i++];
        auto m = net::DecodeMessage(d, {data, size});
        const bool accepted = net::DecodeMessageInto(d, {data, size}, into);
        if (accepted != m.has_value()) std::abort();
        if (!m) {
            into = {};  // unspecified after a failure
            continue;
        }
        if (into.code != m->code || into.args != m->args) std::abort();
        auto bytes = net::EncodeMessage(d, m->code, m->args);
        if (!bytes) std::abort();
        std::vector<const net::Value*> args;
        for (const net::Value& v : into.args) args.push_back(&v);
        if (!net::EncodeMessageInto(d, into.code, args, keptBytes) || keptBytes != *bytes) std::abort();
    }
    return 0;
}
