#pragma once
// Text checks shared by the scripts: UTF-8 validity, the request-hash input form, name and
// e-mail patterns, and the cleaning of free text that other players will read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

bool IsValidUtf8(std::string_view text);

// Every code point outside 7-bit ASCII becomes one "?", as the client hashes it.
// Input must be valid UTF-8 (invalid bytes are each mapped to "?").
std::string AsciiForHash(std::string_view utf8);

// Login and nick names: letters, digits, underscore and blank, nothing else.
bool IsValidName(std::string_view name);
// The e-mail shape the client validates with.
bool IsValidEmail(std::string_view email);

// Removes the reply separators ("|", line breaks) and other control characters,
// trims blanks and cuts to at most maxCodePoints code points.
std::string CleanFreeText(std::string_view text, size_t maxCodePoints);

// Strict decimal integer (optional leading "-", no blanks, no "+").
std::optional<int64_t> ParseInt(std::string_view text);

// Lower-cases ASCII letters only.
std::string AsciiLower(std::string_view text);

}  // namespace backend
