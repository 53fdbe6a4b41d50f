// Any body: the form parser either refuses it or yields valid UTF-8 fields within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "servers/backend/Form.h"
#include "servers/backend/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    backend::FormLimits limits;
    limits.maxBody = 4096;
    limits.maxFields = 16;
    limits.maxValue = 512;
    backend::FormError error;
    auto form = backend::Form::Parse(body, limits, error);
    if (!form) return 0;
    if (form->Fields().size() > limits.maxFields) std::abort();
    for (const auto& [name, value] : form->Fields()) {
        if (name.size() > limits.maxName || value.size() > limits.maxValue) std::abort();
        if (!backend::IsValidUtf8(name) || !backend::IsValidUtf8(value)) std::abort();
        // Encoding and decoding again gives the same value.
        if (*backend::PercentDecode(backend::PercentEncode(value)) != value) std::abort();
    }
    return 0;
}
