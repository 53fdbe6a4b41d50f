/*
 * Expands placeholder patterns into text and turns numbers into strings by short format specs.
 * FormatList walks the pattern once, cuts each placeholder into index, alignment and spec, and
 * asks the chosen FormatArg for its text, which dispatches on the stored type. FormatInteger and
 * FormatNumber pass work to each other: integers go to the floating-point side for specs other
 * than D and X, and doubles come back for D. Nothing here keeps state between calls, and malformed
 * specs or placeholders yield text instead of an error.
 */
#include "platform/core/Format.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace core {

namespace {

// Accepts plain digits only: an empty string, a sign or a space gives the fallback, so callers
// pass -1 when they must tell "absent or bad" from 0.
int ParsePrecision(std::string_view digits, int fallback) {
    if (digits.empty()) return fallback;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return fallback;
        n = n * 10 + (c - '0');
        // Stopping as soon as the value passes 30 keeps n from overflowing on long digit runs;
        // "99" gives 30.
        if (n > 30) return 30;
    }
    return n;
}

std::string Fixed(double value, int decimals) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // The sign goes only when rounding left no nonzero digit: -0.001 at two decimals prints
    // "-0.00" and becomes "0.00", while "-0.50" keeps its minus.
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        // -0.00 prints as 0.00, as the game's texts expect.
        bool allZero = true;
        for (char c : s)
            if (c >= '1' && c <= '9') allZero = false;
        if (allZero) s.erase(0, 1);
    }
    return s;
}

// Works on the text from Fixed, so rounding is settled before the commas go in. The sign and the
// fraction are set aside: "-1234567.50" becomes "-1,234,567.50".
std::string GroupThousands(const std::string& fixed) {
    size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    size_t len = intEnd - start;
    for (size_t i = 0; i < len; ++i) {
        out += fixed[start + i];
        // Counts the integer digits still to come; a comma follows when they form whole groups of
        // three. In "1234", three are left after the 1, giving "1,234".
        size_t left = len - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += fixed.substr(intEnd);
    return out;
}

// Custom patterns made of '0', '#', '.' and literal characters ("00", "0.0", "#.##").
std::string CustomPattern(double value, std::string_view pattern) {
    size_t dot = pattern.find('.');
    std::string_view intPart = pattern.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
    // Zeros are mandatory digits and '#' optional ones: "0.0#" needs one decimal and allows two.
    int minInt = 0, minFrac = 0, maxFrac = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    for (char c : fracPart) {
        if (c == '0')
            ++minFrac, ++maxFrac;
        else if (c == '#')
            ++maxFrac;
    }
    // Formats the magnitude with the most decimals allowed, then trims optional trailing zeros.
    // The sign is added later, so padding zeros can't land in front of it.
    std::string s = Fixed(std::fabs(value), maxFrac);
    std::string ip = s.substr(0, s.find('.'));
    std::string fp = s.find('.') == std::string::npos ? "" : s.substr(s.find('.') + 1);
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Without a '0' before the point a lone zero is dropped, so 0.5 under "#.##" goes from "0.50"
    // to ".5", and zero itself yields no digits.
    if (ip == "0" && minInt == 0) ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    // The sign depends on the digits that survive rounding, so -0.001 under "0.00" prints "0.00".
    bool negative = value < 0 && (ip.find_first_not_of('0') != std::string::npos ||
                                  fp.find_first_not_of('0') != std::string::npos);
    std::string number = (negative ? "-" : "") + ip + (fp.empty() ? "" : "." + fp);
    // Literal characters of the pattern before and after the digit placeholders are kept.
    size_t first = pattern.find_first_of("0#.");
    size_t last = pattern.find_last_of("0#.");
    std::string prefix(pattern.substr(0, first == std::string_view::npos ? 0 : first));
    std::string suffix(last == std::string_view::npos ? "" : pattern.substr(last + 1));
    // The minus belongs to the number and so follows the prefix: -2 under "$0.00" gives "$-2.00".
    return prefix + number + suffix;
}

// A leading letter marks a standard spec. That test is needed because "N0" and "D10" also contain
// a '0' and would otherwise be read as digit patterns.
bool IsCustomPattern(std::string_view spec) {
    return !spec.empty() && spec.find_first_of("0#") != std::string_view::npos &&
           !(spec[0] >= 'A' && spec[0] <= 'Z') && !(spec[0] >= 'a' && spec[0] <= 'z');
}

}  // namespace

std::string FormatInteger(int64_t value, std::string_view spec) {
    if (spec.empty()) return std::to_string(value);
    char kind = spec[0];
    std::string_view digits = spec.substr(1);
    switch (kind) {
        case 'D':
        case 'd': {
            int width = ParsePrecision(digits, 0);
            // Negating as unsigned gives the right magnitude even for the lowest int64_t, whose
            // positive counterpart doesn't fit the signed type.
            std::string s =
                std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
            while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
            // The width counts digits, not the sign, so -5 with "D3" gives "-005".
            return value < 0 ? "-" + s : s;
        }
        case 'X':
        case 'x': {
            char buf[32];
            // Hex shows the 64-bit two's complement pattern, so -1 prints as sixteen F digits
            // whatever the width.
            std::snprintf(buf, sizeof buf, kind == 'X' ? "%llX" : "%llx",
                          static_cast<unsigned long long>(value));
            std::string s = buf;
            int width = ParsePrecision(digits, 0);
            while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
            return s;
        }
        default:
            // The conversion to double is exact only up to 2^53 in magnitude; larger integers may
            // lose low digits under N, F, P or custom patterns.
            return FormatNumber(static_cast<double>(value), spec);
    }
}

std::string FormatNumber(double value, std::string_view spec) {
    // Handled before the spec is looked at, so the later branches see only finite values and
    // non-finite ones ignore their format.
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    if (spec.empty()) {
        // Shortest text that round-trips a float the way the game prints it (up to 7 digits).
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.7g", value);
        std::string s = buf;
        // With non-finite values gone, an 'e' can only be an exponent; printing again with G gives
        // the upper-case form, such as "1E+10".
        if (s.find('e') != std::string::npos) {
            std::snprintf(buf, sizeof buf, "%.7G", value);
            s = buf;
        }
        if (s == "-0") s = "0";
        return s;
    }
    if (IsCustomPattern(spec)) return CustomPattern(value, spec);
    char kind = spec[0];
    std::string_view digits = spec.substr(1);
    switch (kind) {
        case 'N':
        case 'n':
            return GroupThousands(Fixed(value, ParsePrecision(digits, 2)));
        case 'F':
        case 'f':
            return Fixed(value, ParsePrecision(digits, 2));
        case 'P':
        case 'p':
            // Scaling comes before rounding, so the decimals apply to the percentage: 0.125 gives
            // "12.50 %".
            return GroupThousands(Fixed(value * 100.0, ParsePrecision(digits, 2))) + " %";
        case 'D':
        case 'd':
            // Halves round away from zero here, so 2.5 with "D2" gives "03". FormatInteger handles
            // D itself, so the two functions don't bounce the call back and forth.
            return FormatInteger(static_cast<int64_t>(std::llround(value)), spec);
        default:
            // An unknown spec is returned as the text, replacing the number.
            return std::string(spec);
    }
}

// Booleans and strings ignore the spec; the final get can't throw, since the other three
// alternatives have been ruled out.
std::string FormatArg::ToString(std::string_view spec) const {
    if (auto* b = std::get_if<bool>(&m_value)) return *b ? "True" : "False";
    if (auto* i = std::get_if<int64_t>(&m_value)) return FormatInteger(*i, spec);
    if (auto* d = std::get_if<double>(&m_value)) return FormatNumber(*d, spec);
    return std::get<std::string>(m_value);
}

std::string FormatList(std::string_view pattern, std::initializer_list<FormatArg> args) {
    // Holds pointers to the caller's arguments, which outlive the call, so indexing by placeholder
    // number copies no strings.
    std::vector<const FormatArg*> list;
    list.reserve(args.size());
    for (const auto& a : args) list.push_back(&a);
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '{') {
            // The doubled brace must be tested before looking for a placeholder: "{{0}}" then
            // comes out as "{0}" without touching argument 0.
            if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
                out += '{';
                i += 2;
                continue;
            }
            size_t close = pattern.find('}', i);
            if (close == std::string_view::npos) {
                // With no closing brace left, the rest of the pattern is copied as it stands and
                // the scan ends.
                out.append(pattern.substr(i));
                break;
            }
            std::string_view body = pattern.substr(i + 1, close - i - 1);
            std::string_view spec;
            // The spec is cut off before the comma search, so a comma inside the spec isn't taken
            // for an alignment.
            if (size_t colon = body.find(':'); colon != std::string_view::npos) {
                spec = body.substr(colon + 1);
                body = body.substr(0, colon);
            }
            int align = 0;
            bool hasAlign = false;
            if (size_t comma = body.find(','); comma != std::string_view::npos) {
                std::string_view a = body.substr(comma + 1);
                body = body.substr(0, comma);
                // ParsePrecision rejects signs, so the minus is removed first and put back on the
                // result. An alignment that doesn't parse is ignored and the argument is still
                // formatted.
                bool neg = !a.empty() && a[0] == '-';
                if (neg) a.remove_prefix(1);
                int n = ParsePrecision(a, -1);
                if (n >= 0) {
                    align = neg ? -n : n;
                    hasAlign = true;
                }
            }
            int index = ParsePrecision(body, -1);
            if (body.empty() || index < 0 || static_cast<size_t>(index) >= list.size()) {
                out.append(pattern.substr(i, close - i + 1));
                i = close + 1;
                continue;
            }
            std::string text = list[static_cast<size_t>(index)]->ToString(spec);
            if (hasAlign) {
                // Positive alignment pads on the left and negative on the right: "ab" becomes "
                // ab" with 4 and "ab  " with -4. Longer text is never cut.
                size_t width = static_cast<size_t>(align < 0 ? -align : align);
                if (text.size() < width) {
                    if (align > 0)
                        text.insert(0, width - text.size(), ' ');
                    else
                        text.append(width - text.size(), ' ');
                }
            }
            out += text;
            i = close + 1;
        } else if (c == '}') {
            out += '}';
            // A doubled closing brace is consumed as a pair, and a stray single one is printed
            // too.
            i += (i + 1 < pattern.size() && pattern[i + 1] == '}') ? 2 : 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace core
