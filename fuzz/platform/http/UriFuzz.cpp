#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/http/Form.h"
#include "platform/http/Uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (http::IsWellFormedAbsoluteUri(text)) {
        // A well-formed URI holds no byte that would need escaping.
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (b <= 0x20 || b >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') std::abort();
        }
    }
    // The form encoding is plain ASCII without separators of its own.
    for (char c : http::FormEncode(text))
        if (c == '&' || c == '=' || c == ' ' || static_cast<unsigned char>(c) >= 0x80) std::abort();
    return 0;
}
