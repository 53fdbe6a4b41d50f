#pragma once
// Small helpers shared by every account request: the request hash, keys, number parsing, the
// reply splitting rules and the play-time text.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class Random;
}
namespace http {
struct Reply;
}

class kx_DataBaseUtils {
public:
    // MD5 of the text's ASCII form (AsciiForm below) as 32 upper-case hex digits.
    static std::string Md5Sum(std::string_view input);
    // The "hash" form field: lower-case Md5Sum of the values followed by the shared request key.
    static std::string RequestHash(std::initializer_list<std::string_view> values,
                                   std::string_view secretKey);
    // The bytes the backend hashes: ASCII stays, every other character (code point) of the UTF-8
    // text becomes one "?"; so does each byte that does not begin a valid UTF-8 sequence.
    static std::string AsciiForm(std::string_view utf8);

    // length characters drawn uniformly from upper-case letters, digits and lower-case letters;
    // empty for a length of 0 or less.
    static std::string GenerateKey(int length, core::Random& random);

    // Decimal value of text; a text that is not a 32-bit integer logs
    // "Can't parse this string: <text>" as a warning and gives 0.
    static int ToInt(std::string_view text);
    // Strict form: surrounding white space and one leading sign allowed, digits only, in range.
    static bool TryParseInt(std::string_view text, int& value);

    // "{0:D2}h:{1:D2}m": hours within the day (whole days dropped) and minutes.
    static std::string TimeFormat(int seconds);

    // Replies are tested for a token: true when the body contains it (case-sensitive).
    static bool Contains(std::string_view body, std::string_view token);
    // The transport test of a reply. Full: a network failure or an HTTP error status fails the
    // request; otherwise only a network failure does (the body of an error status is tested like
    // any reply). A failure writes prefix and the error text as an error line.
    static bool TransportFailed(const http::Reply& reply, bool full, std::string_view prefix = {});

    // True when haystack contains any needle (case-sensitive).
    static bool ContainsAny(std::string_view haystack, const std::vector<std::string>& needles);

    // Replaces the current scene by that scene of the build, at the end of the frame; false (logged)
    // when the build has no such scene or it cannot be loaded.
    static bool LoadLevel(const std::string& scene);
    static bool LoadLevel(int sceneIndex);

    // Reply splitting: fields keep empties ("a||b" is three fields); records are lines with the
    // empty ones skipped.
    static std::vector<std::string> Split(std::string_view text, char separator);
    static std::vector<std::string> SplitRecords(std::string_view text);
};
