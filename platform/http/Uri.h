#pragma once
#include <string_view>

namespace http {

// True for a complete, properly escaped absolute URI: a scheme, and for the web schemes
// (http, https, ws, wss, ftp) an authority with a host; only URI characters, every "%"
// followed by two hex digits, a numeric port up to 65535. Relative references are not absolute.
bool IsWellFormedAbsoluteUri(std::string_view text);

}  // namespace http
