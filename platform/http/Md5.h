#pragma once
#include <string>
#include <string_view>

namespace http {

// MD5 (RFC 1321) of the bytes, as 32 lower-case hex digits. Used for the backend's request
// hash, not for secrecy. Empty only if the crypto library refuses the digest (logged).
std::string Md5Hex(std::string_view bytes);

}  // namespace http
