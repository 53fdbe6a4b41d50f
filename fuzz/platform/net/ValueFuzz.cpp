// Decodes arbitrary bytes as a value; whatever decodes must encode back to the same bytes'
// meaning.
#include <cstdint>
#include <cstdlib>

#include "platform/net/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = net::DecodeFromBytes({data, size});
    if (!value) return 0;
    auto again = net::EncodeToBytes(*value);
    if (!again) std::abort();  // the decoder accepted what the encoder refuses
    auto back = net::DecodeFromBytes(*again);
    if (!back || !(*back == *value)) std::abort();
    return 0;
}
