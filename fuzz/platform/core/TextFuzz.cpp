#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/Color.h"
#include "platform/core/Format.h"

// Colour texts and format patterns come from content files and, for colours in chat markup,
// from other players.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    core::Color parsed{0.25f, 0.5f, 0.75f, 1.0f};
    if (core::FromHtml(text, parsed)) {
        // Whatever parses must print back to a text that parses to the same 8-bit colour.
        core::Color again;
        if (!core::FromHtml(core::ToHtml(parsed), again)) std::abort();
        if (!(core::Color32::FromColor(again) == core::Color32::FromColor(parsed))) std::abort();
    } else if (!(parsed == core::Color{0.25f, 0.5f, 0.75f, 1.0f})) {
        std::abort();  // a failed parse must leave the output alone
    }

    // Arguments are substituted but never scanned again, so a pattern without braces is copied.
    std::string formatted = core::Format(text, 42, -3.5, "arg{0}", true, text);
    if (text.find_first_of("{}") == std::string_view::npos && formatted != text) std::abort();
    return 0;
}
