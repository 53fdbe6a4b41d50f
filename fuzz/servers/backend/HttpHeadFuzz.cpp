// Any bytes: the request-head parser refuses them, waits for more, or yields a head that lies
// within the bytes and the bound, with a target that starts with "/".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "servers/backend/HttpHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr size_t kMaxHead = 2048;
    const backend::HeadParse parse = backend::ParseRequestHead(bytes, kMaxHead);
    using Outcome = backend::HeadParse::Outcome;
    if (parse.outcome == Outcome::Refused && (parse.status < 400 || parse.status > 505)) std::abort();
    if (parse.outcome == Outcome::Incomplete && size > kMaxHead) std::abort();
    if (parse.outcome != Outcome::Complete) return 0;
    if (parse.length > size || parse.length > kMaxHead) std::abort();
    if (bytes.substr(parse.length - 4, 4) != "\r\n\r\n") std::abort();
    if (parse.head.target.empty() || parse.head.target.front() != '/' || parse.head.method.empty())
        std::abort();
    return 0;
}
