// The list parsers and text helpers on any input: bounded results, and what parses encodes
// back to something that parses to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "servers/backend/Lists.h"
#include "servers/backend/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each parser sees the whole input on its own, so a refusal by one does not stop the others.
    if (auto members = backend::ParseMemberList(text)) {
        if (members->size() > backend::kMaxListEntries) std::abort();
        // Compares optionals, so a refusal of the encoded text fails here as surely as a different
        // list.
        if (backend::ParseMemberList(backend::EncodeMemberList(*members)) != members) std::abort();
    }
    if (auto ids = backend::ParseIdList(text)) {
        if (backend::ParseIdList(backend::EncodeIdList(*ids)) != ids) std::abort();
    }
    if (auto items = backend::ParseOwnedItems(text)) {
        if (backend::ParseOwnedItems(backend::EncodeOwnedItems(*items)) != items) std::abort();
    }
    (void)backend::ParseSettings(text);
    // The names that come through must each pass the name check by themselves.
    if (auto friends = backend::ParseFriends(text, 25)) {
        for (const auto& name : *friends)
            if (!backend::IsValidName(name)) std::abort();
    }
    // Whatever bytes come in, cleaning must leave valid UTF-8 without a pipe, carriage return or
    // line feed.
    const std::string clean = backend::CleanFreeText(text, 64);
    if (clean.find_first_of("|\r\n") != std::string::npos || !backend::IsValidUtf8(clean)) std::abort();
    (void)backend::AsciiForHash(text);
    (void)backend::IsValidEmail(text);
    return 0;
}
