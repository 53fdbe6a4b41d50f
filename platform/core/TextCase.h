#pragma once
// Letter case of UTF-8 text for user-visible labels: ASCII, Latin-1 and Latin Extended-A letters
// change case, every other character (and every invalid byte) is kept as it is.
#include <string>
#include <string_view>

namespace core {

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
// The first letter in upper case, every other letter in lower case.
std::string Capitalize(std::string_view text);

}  // namespace core
