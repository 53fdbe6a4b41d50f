// Decodes arbitrary bytes as a stream record and as a batch of messages. A record that decodes
// must encode again and decode to the same fields (rotations within their precision, since they
// are quantised again); a batch must split into non-empty messages inside the input.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/net/Batch.h"
#include "platform/net/StreamRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    if (auto record = net::DecodeStreamRecord(input)) {
        auto again = net::EncodeStreamRecord(*record);
        if (!again) std::abort();  // the decoder accepted what the encoder refuses
        auto back = net::DecodeStreamRecord(*again);
        if (!back || back->size() != record->size()) std::abort();
        for (size_t i = 0; i < record->size(); ++i) {
            const net::Value& a = (*record)[i];
            const net::Value& b = (*back)[i];
            if (a.Type() != b.Type()) std::abort();
            if (auto qa = a.AsQuaternion()) {
                auto qb = *b.AsQuaternion();
                float dot = std::fabs(qa->x * qb.x + qa->y * qb.y + qa->z * qb.z + qa->w * qb.w);
                if (dot < 0.9999f) std::abort();
            } else if (!(a == b)) {
                std::abort();
            }
        }
    }
    size_t total = 0;
    bool framed = net::ForEachMessage(input, [&](std::span<const uint8_t> m) {
        if (m.data() < data || m.data() + m.size() > data + size) std::abort();
        if (size > 0 && data[0] == net::kBatchMarker && m.empty()) std::abort();
        total += m.size();
    });
    if (framed && total > size) std::abort();
    return 0;
}
