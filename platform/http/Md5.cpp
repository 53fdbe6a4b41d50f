/*
 * Hashes the bytes in one OpenSSL call and spells the digest out as hex, high half of each byte
 * first.
 */
#include "platform/http/Md5.h"

#include <openssl/evp.h>

#include "platform/core/Log.h"

namespace http {

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Sixteen digest bytes give exactly the 32 digits that callers are promised.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
        core::LogError("MD5 digest is not available from the crypto library");
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

}  // namespace http
