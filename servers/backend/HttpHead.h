#pragma once
// The head of an HTTP/1.x request (request line and header fields), parsed from the bytes
// received so far. Only what the front needs is kept: method, target, body length and the
// connection options. Bodies are taken with a declared length only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace backend {

struct RequestHead {
    std::string method;
    std::string target;  // path and query as sent
    uint64_t contentLength = 0;
    bool keepAlive = true;        // HTTP/1.1 default; HTTP/1.0 only when asked for
    bool expectContinue = false;  // "Expect: 100-continue"
};

struct HeadParse {
    enum class Outcome { Incomplete, Complete, Refused };
    Outcome outcome = Outcome::Incomplete;
    int status = 0;     // when refused: the status to answer (400, 431, 501, 505)
    size_t length = 0;  // when complete: bytes of the head, the blank line included
    RequestHead head;
};

// Looks for a complete head at the start of data. A head longer than maxHead is refused
// with 431, even while incomplete.
HeadParse ParseRequestHead(std::string_view data, size_t maxHead);

}  // namespace backend
