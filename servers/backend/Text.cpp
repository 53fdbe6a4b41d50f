/*
 * Decodes UTF-8 by hand and builds most of the text checks on that. One helper validates and
 * measures the sequence at an offset; the validity check, the hash form and the free-text cleaner
 * walk the input by its result and differ in what they do when it returns 0. The name and e-mail
 * checks compare single bytes with ASCII characters, so bytes of 0x80 and above fail them and the
 * locale plays no part. Nothing is kept between calls.
 */
#include "servers/backend/Text.h"

#include <charconv>

namespace backend {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed.
size_t SequenceLength(std::string_view text, size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return 1;
    size_t len = 0;
    uint32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        // A continuation byte (80 to BF) or F8 to FF cannot start a sequence.
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // returns 0 instead of reading past it.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six low bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9');
}

bool IsLocalChar(char c) {
    static constexpr std::string_view kExtra = "-!#$%&'*+/=?^_{|}~";
    return IsAlnum(c) || kExtra.find(c) != std::string_view::npos;
}

// One domain label: a letter, then letters/digits, with single hyphens between them.
bool MatchLabel(std::string_view label) {
    if (label.empty() || !IsAlpha(label[0])) return false;
    for (size_t i = 1; i < label.size(); ++i) {
        if (label[i] == '-') {
            // "a-b" passes, while "a-" fails at the end and "a--b" at the second hyphen.
            if (i + 1 >= label.size() || label[i + 1] == '-' || !IsAlnum(label[i + 1])) return false;
        } else if (!IsAlnum(label[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t len = SequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string AsciiForHash(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t len = SequenceLength(utf8, i);
        if (len == 1) {
            out.push_back(utf8[i]);
        } else {
            out.push_back('?');
        }
        i += len == 0 ? 1 : len;
    }
    return out;
}

bool IsValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

// Splits at the first "@"; a second one falls into the domain, where no label accepts it.
bool IsValidEmail(std::string_view email) {
    const size_t at = email.find('@');
    // Refusing an "@" at position 0 also keeps the local part non-empty, which front() and back()
    // below need.
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view local = email.substr(0, at);
    const std::string_view domain = email.substr(at + 1);
    // Local part: atoms of allowed characters joined by single dots.
    if (local.front() == '.' || local.back() == '.') return false;
    for (size_t i = 0; i < local.size(); ++i) {
        if (local[i] == '.') {
            // The next index exists, because a local part ending in a dot was refused above.
            if (local[i + 1] == '.') return false;
        } else if (!IsLocalChar(local[i])) {
            return false;
        }
    }
    // Domain: at least two labels.
    size_t labels = 0;
    size_t start = 0;
    while (true) {
        // Without a further dot, npos as the length takes the rest. "a@" and "a@b." both end in an
        // empty label, which MatchLabel refuses.
        const size_t dot = domain.find('.', start);
        const std::string_view label =
            domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!MatchLabel(label)) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return labels >= 2;
}

std::string CleanFreeText(std::string_view text, size_t maxCodePoints) {
    std::string out;
    out.reserve(text.size());
    size_t codePoints = 0;
    for (size_t i = 0; i < text.size() && codePoints < maxCodePoints;) {
        const size_t len = SequenceLength(text, i);
        if (len == 0) {
            ++i;  // drop malformed bytes
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // Tabs and line breaks become blanks so that the words around them stay apart; "|" and the
        // other control characters vanish, so "a|b" gives "ab".
        if (len == 1 && (c == '|' || c < 0x20 || c == 0x7F)) {
            if (c == '\n' || c == '\r' || c == '\t') out.push_back(' ');
        } else {
            out.append(text.substr(i, len));
            ++codePoints;
        }
        i += len;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

std::optional<int64_t> ParseInt(std::string_view text) {
    // The longest int64_t without extra zeros, -9223372036854775808, has 20 characters.
    if (text.empty() || text.size() > 20) return std::nullopt;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use without reporting an error, so "12x"
    // is caught only by the pointer check; 9223372036854775808 is caught by ec.
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace backend
