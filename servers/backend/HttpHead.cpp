/*
 * Decides from the bytes received so far whether a request head is whole, still arriving or
 * refused. The parser keeps no state between calls: it searches from the start of the buffer each
 * time, so the caller must pass the earlier bytes again with the new ones behind them. It finds
 * the blank line first, then splits the request line, then walks the fields, and the first broken
 * rule ends the parse with a status. Method and target are copied out, so the result does not
 * depend on the buffer staying alive.
 */
#include "servers/backend/HttpHead.h"

#include <algorithm>

namespace backend {

namespace {

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // Space, colon and control bytes are not in this set, so a name that contains one fails as a
    // token.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Only ASCII letters change, whatever the locale; other bytes compare as they are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// True when the comma-separated list holds the word.
bool ListHas(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (SameWord(Trim(list.substr(0, comma)), word)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

HeadParse Refuse(int status) {
    HeadParse parse;
    parse.outcome = HeadParse::Outcome::Refused;
    parse.status = status;
    return parse;
}

}  // namespace

HeadParse ParseRequestHead(std::string_view data, size_t maxHead) {
    const size_t end = data.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without this bound a head that never ends would keep the caller buffering. Exactly
        // maxHead bytes still count as incomplete.
        if (data.size() > maxHead) return Refuse(431);
        return {};
    }
    // Measures the head alone, since body bytes may already follow it in data.
    if (end + 4 > maxHead) return Refuse(431);
    // Keeping the last CRLF means each search for a line end below succeeds, so none of them needs
    // an npos check.
    std::string_view head = data.substr(0, end + 2);  // each line ends with CRLF

    const size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    head.remove_prefix(lineEnd + 2);
    const size_t space1 = line.find(' ');
    // A missing first space passes npos on, so the one test below covers both spaces.
    const size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
    if (space2 == std::string_view::npos) return Refuse(400);
    const std::string_view method = line.substr(0, space1);
    const std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
    // Takes everything after the second space: "GET /a b HTTP/1.1" leaves "b HTTP/1.1", which
    // fails the size check with 505.
    const std::string_view version = line.substr(space2 + 1);
    if (!IsToken(method) || target.empty() || target.front() != '/') return Refuse(400);
    for (char c : target)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return Refuse(400);
    if (version.size() != 8 || version.compare(0, 7, "HTTP/1.") != 0) return Refuse(505);
    if (version[7] != '0' && version[7] != '1') return Refuse(505);

    HeadParse parse;
    parse.head.method = std::string(method);
    parse.head.target = std::string(target);
    const bool http10 = version[7] == '0';
    bool closeAsked = false;
    bool keepAliveAsked = false;
    bool haveLength = false;
    while (!head.empty()) {
        const size_t next = head.find("\r\n");
        const std::string_view field = head.substr(0, next);
        head.remove_prefix(next + 2);
        const size_t colon = field.find(':');
        // A space before the colon or a folded line starting with a space is refused here, because
        // the name is not trimmed.
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) return Refuse(400);
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = Trim(field.substr(colon + 1));
        for (char c : value)
            if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f) return Refuse(400);
        if (SameWord(name, "Content-Length")) {
            // Digits only, and one value: a second, different length is a smuggling attempt.
            if (value.empty() || value.size() > 19 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return Refuse(400);
            // Cannot overflow: 19 digits reach at most 9999999999999999999, below the uint64_t
            // maximum of 18446744073709551615.
            uint64_t length = 0;
            for (char c : value) length = length * 10 + static_cast<uint64_t>(c - '0');
            // Numbers are compared, not text, so a repeated "5" and "05" agree. haveLength tells
            // an explicit 0 from the default.
            if (haveLength && length != parse.head.contentLength) return Refuse(400);
            parse.head.contentLength = length;
            haveLength = true;
        } else if (SameWord(name, "Transfer-Encoding")) {
            return Refuse(501);  // the client always sends a length
        } else if (SameWord(name, "Connection")) {
            // The flags accumulate over repeated Connection fields; a later field cannot undo an
            // earlier close.
            closeAsked = closeAsked || ListHas(value, "close");
            keepAliveAsked = keepAliveAsked || ListHas(value, "keep-alive");
        } else if (SameWord(name, "Expect")) {
            if (!SameWord(value, "100-continue")) return Refuse(417);
            parse.head.expectContinue = true;
        }
    }
    // Close wins over keep-alive when both are sent.
    parse.head.keepAlive = !closeAsked && (!http10 || keepAliveAsked);
    parse.outcome = HeadParse::Outcome::Complete;
    parse.length = end + 4;
    return parse;
}

}  // namespace backend
