#include "platform/core/TextCase.h"

#include <cstdint>

namespace core {
namespace {

// Decodes one code point at `i` (advancing it); an invalid sequence yields its first byte as is.
uint32_t Next(std::string_view s, size_t& i, size_t& length) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    length = 1;
    if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (byte(i + 1) & 0xC0) == 0x80) {
        length = 2;
        uint32_t cp = ((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
        i += 2;
        return cp;
    }
    ++i;
    return c < 0x80 ? c : 0xFFFFFFFFu;  // other multi-byte letters are kept untouched
}

// Latin Extended-A runs in which upper and lower case letters alternate: [first, last] with the
// upper case letter on even (`upperEven`) or odd code points.
struct CaseRun {
    uint32_t first, last;
    bool upperEven;
};
constexpr CaseRun kRuns[] = {
    {0x100, 0x12F, true}, {0x132, 0x137, true},  {0x139, 0x148, false},
    {0x14A, 0x177, true}, {0x179, 0x17E, false},
};

uint32_t Upper(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;  // à..þ, not ÷
    if (cp == 0xFF) return 0x178;                                // ÿ
    for (const CaseRun& run : kRuns)
        if (cp >= run.first && cp <= run.last && ((cp % 2 == 0) != run.upperEven)) return cp - 1;
    return cp;
}

uint32_t Lower(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;  // À..Þ, not ×
    if (cp == 0x178) return 0xFF;
    for (const CaseRun& run : kRuns)
        if (cp >= run.first && cp < run.last && ((cp % 2 == 0) == run.upperEven)) return cp + 1;
    return cp;
}

void Append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <typename Map>
std::string Transform(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0, n = 0;
    bool first = true;
    while (i < text.size()) {
        size_t start = i;
        uint32_t cp = Next(text, i, n);
        if (cp == 0xFFFFFFFFu) {
            out.append(text.substr(start, n));
            continue;
        }
        Append(out, map(cp, first));
        first = false;
    }
    return out;
}

}  // namespace

std::string ToUpper(std::string_view text) {
    return Transform(text, [](uint32_t cp, bool) { return Upper(cp); });
}

std::string ToLower(std::string_view text) {
    return Transform(text, [](uint32_t cp, bool) { return Lower(cp); });
}

std::string Capitalize(std::string_view text) {
    return Transform(text, [](uint32_t cp, bool first) { return first ? Upper(cp) : Lower(cp); });
}

}  // namespace core
