/*
 * Turns text into the forms the account requests send and takes the replies apart again. For a
 * request hash, RequestHash joins the values and the key, Md5Sum hashes the ASCII form of that
 * text, and the digits are lowered last. For a reply, callers ask TransportFailed first and then
 * search the body with Contains or cut it with Split. No state is kept between calls: the random
 * source is passed in, and scenes go through the current world.
 */
#include "game/account/kx_DataBaseUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/engine/World.h"
#include "platform/http/Md5.h"
#include "platform/http/Request.h"

namespace {

// 62 distinct characters, so each is equally likely.
constexpr std::string_view kKeyAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

// The second range runs from tab to carriage return, with line feed, vertical tab and form feed
// between. Fixed comparisons keep the result independent of the locale.
bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the valid UTF-8 sequence starting at text[i], or 0 when none starts there.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Plain char may be signed, in which case bytes from 0x80 up would compare as negative
    // numbers.
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The bounds test comes first, so a sequence cut off by the end of the text counts as invalid
    // instead of reading past it.
    auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        if (i + k >= text.size()) return false;
        const auto b = static_cast<unsigned char>(text[i + k]);
        return b >= lo && b <= hi;
    };
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    // A second byte below 0xA0 would be an overlong form of a code point under U+0800. The 0x90
    // limit after 0xF0 does the same for those under U+10000.
    if (b0 == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if (b0 == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
    if (b0 >= 0xE1 && b0 <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (b0 == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (b0 >= 0xF1 && b0 <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    // The second byte stops at 0x8F because Unicode ends at U+10FFFF.
    if (b0 == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

}  // namespace

std::string kx_DataBaseUtils::AsciiForm(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        out += '?';
        const size_t length = Utf8SequenceLength(utf8, i);
        // An invalid byte advances by one, so the loop always ends. The bytes C3 A9 give one "?",
        // while C3 followed by "a" gives "?a".
        i += length ? length : 1;
    }
    return out;
}

std::string kx_DataBaseUtils::Md5Sum(std::string_view input) {
    std::string hex = http::Md5Hex(AsciiForm(input));
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return hex;
}

std::string kx_DataBaseUtils::RequestHash(std::initializer_list<std::string_view> values,
                                          std::string_view secretKey) {
    // No separator goes between the parts, so their order matters and the server has to join them
    // the same way: values "ab" and "c" with key "k" hash "abck". An empty list hashes the key
    // alone.
    std::string joined;
    for (auto value : values) joined += value;
    joined += secretKey;
    std::string hash = Md5Sum(joined);
    std::transform(hash.begin(), hash.end(), hash.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return hash;
}

std::string kx_DataBaseUtils::GenerateKey(int length, core::Random& random) {
    std::string key;
    // This must come before the cast below, which would turn a negative length into a huge
    // reservation.
    if (length <= 0) return key;
    key.reserve(static_cast<size_t>(length));
    // The upper bound passed is 62, the alphabet's size, so this relies on Range leaving it out:
    // the last valid index is 61.
    for (int i = 0; i < length; ++i)
        key += kKeyAlphabet[static_cast<size_t>(random.Range(0, static_cast<int>(kKeyAlphabet.size())))];
    return key;
}

// value is written only on success, so a caller's default survives a failure. " +7 " gives 7, but
// "- 7" fails because the space after the sign is not a digit.
bool kx_DataBaseUtils::TryParseInt(std::string_view text, int& value) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches empty text, white space alone and a lone sign.
    if (text.empty()) return false;
    long long magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 get through. Testing
        // after each digit also keeps a long text from overflowing the long long.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    // Without a minus sign, 2147483648 passed the loop and is refused here.
    if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
    value = static_cast<int>(signedValue);
    return true;
}

int kx_DataBaseUtils::ToInt(std::string_view text) {
    int value = 0;
    if (TryParseInt(text, value)) return value;
    core::LogWarning("Can't parse this string: " + std::string(text));
    return 0;
}

std::string kx_DataBaseUtils::TimeFormat(int seconds) {
    // 90061 seconds are 25 hours and 1 minute: 25 % 24 and 1501 % 60 both give 1, so the text is
    // "01h:01m".
    const int hours = (seconds / 3600) % 24;
    const int minutes = (seconds / 60) % 60;
    return core::Format("{0:D2}h:{1:D2}m", hours, minutes);
}

// An empty list gives false, while an empty needle is found in every haystack.
bool kx_DataBaseUtils::ContainsAny(std::string_view haystack, const std::vector<std::string>& needles) {
    return std::any_of(needles.begin(), needles.end(), [&](const std::string& needle) {
        return haystack.find(needle) != std::string_view::npos;
    });
}

// Returns at least one part: empty text gives one empty field, and a separator at the end adds an
// empty last field.
std::vector<std::string> kx_DataBaseUtils::Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> kx_DataBaseUtils::SplitRecords(std::string_view text) {
    std::vector<std::string> records = Split(text, '\n');
    records.erase(std::remove(records.begin(), records.end(), std::string()), records.end());
    return records;
}

bool kx_DataBaseUtils::LoadLevel(const std::string& scene) {
    return eng::World::Current().LoadScene(scene);
}

bool kx_DataBaseUtils::LoadLevel(int sceneIndex) {
    return eng::World::Current().LoadScene(sceneIndex);
}

bool kx_DataBaseUtils::Contains(std::string_view body, std::string_view token) {
    return body.find(token) != std::string_view::npos;
}

bool kx_DataBaseUtils::TransportFailed(const http::Reply& reply, bool full, std::string_view prefix) {
    // With full false, an error status alone returns false and its body goes on to the caller's
    // token test.
    if (reply.networkError || (full && reply.httpError)) {
        core::LogError(std::string(prefix) + reply.error);
        return true;
    }
    return false;
}
