/*
 * Checks an absolute URI by cutting it into pieces and testing each against its own character set.
 * The scheme comes off first, then the fragment and the query, which leaves an optional authority
 * and a path. Nothing is decoded or copied: the pieces are views into the caller's text, and the
 * first bad one ends the check with false.
 */
#include "platform/http/Uri.h"

#include <array>
#include <cctype>

namespace http {

namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
    return c != '\0' && std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is allowed, or starts a valid %XX triplet.
template <typename Allowed>
bool AllValid(std::string_view part, Allowed allowed) {
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // Both hex digits must lie inside this part, so "%4" at its end fails even if more
            // text follows in the next part.
            if (i + 2 >= part.size() || !IsHex(part[i + 1]) || !IsHex(part[i + 2])) return false;
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool IsPchar(char c) {
    return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@';
}

// The scheme is lowered before comparing, so "HTTP" counts as "http"; the table itself must stay
// lower-case.
bool NeedsHost(std::string_view scheme) {
    static constexpr std::array<std::string_view, 5> kWeb = {"http", "https", "ws", "wss", "ftp"};
    for (auto web : kWeb) {
        if (web.size() != scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < web.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(scheme[i])) != web[i]) same = false;
        if (same) return true;
    }
    return false;
}

bool ValidPort(std::string_view port) {
    if (port.empty()) return true;
    // Five digits keep the value at 99999 or less, so it cannot overflow. Leading zeros count too:
    // "000080" is refused. An empty port, as in "host:", is accepted above.
    if (port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (!IsDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

bool ValidAuthority(std::string_view authority, bool needsHost) {
    // Splitting at the last "@" leaves any earlier one in the user info, where it is not allowed:
    // "a@b@c" fails.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        auto userinfo = authority.substr(0, at);
        if (!AllValid(userinfo, [](char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':'; }))
            return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view port;
    // Brackets shield the colons of an IPv6 address: "[::1]:80" gives host "::1" and port "80".
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        auto rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
        }
        if (host.empty()) return false;
        for (char c : host)
            if (!IsHex(c) && c != ':' && c != '.' && !IsUnreserved(c) && !IsSubDelim(c)) return false;
    } else {
        // Without brackets the first colon starts the port, so a second colon lands in the port
        // and fails its digit check.
        auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (!AllValid(host, [](char c) { return IsUnreserved(c) || IsSubDelim(c); })) return false;
    }
    if (needsHost && host.empty()) return false;
    return ValidPort(port);
}

}  // namespace

bool IsWellFormedAbsoluteUri(std::string_view text) {
    // Scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text[0])) return false;
    auto scheme = text.substr(0, colon);
    for (char c : scheme)
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    auto rest = text.substr(colon + 1);

    // Fragment and query, from the right end inwards.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        // The fragment goes before the query because it may itself contain "?". A second "#" is
        // refused, as no character set here includes it.
        if (!AllValid(rest.substr(hash + 1), [](char c) { return IsPchar(c) || c == '/' || c == '?'; }))
            return false;
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        if (!AllValid(rest.substr(question + 1), [](char c) { return IsPchar(c) || c == '/' || c == '?'; }))
            return false;
        rest = rest.substr(0, question);
    }

    const bool needsHost = NeedsHost(scheme);
    std::string_view path = rest;
    if (rest.substr(0, 2) == "//") {
        // For "//a.b/c" the slash is found at 5, so the authority is the 3 characters "a.b" and
        // the path keeps its slash: "/c".
        auto authorityEnd = rest.find('/', 2);
        auto authority = rest.substr(
            2, authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - 2);
        if (!ValidAuthority(authority, needsHost)) return false;
        path = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    } else if (needsHost || rest.empty()) {
        // "mailto:x" goes on to the path check, while "http:x" and a bare "mailto:" end here.
        return false;
    }
    return AllValid(path, [](char c) { return IsPchar(c) || c == '/'; });
}

}  // namespace http
