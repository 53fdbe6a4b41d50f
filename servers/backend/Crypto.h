#pragma once
// Digests, random tokens, password hashes and platform sign-in codes. Nothing here logs.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace backend {

// Lower-case hex MD5 of the bytes.
std::string Md5Hex(std::string_view bytes);

// The request hash: MD5 of the parts and the shared key, each part in its hash form
// (non-ASCII code points as "?"), lower-case hex.
std::string RequestHash(std::initializer_list<std::string_view> parts, std::string_view secretKey);

// Constant-time comparison of two texts.
bool SafeEquals(std::string_view a, std::string_view b);

// A random token of `bytes` random bytes in lower-case hex (libsodium CSPRNG).
std::string RandomToken(size_t bytes = 32);
// Random text from the 62-character alphabet of upper-case letters, digits and lower-case letters.
std::string RandomKey(size_t length);

// A keyed digest for storing tokens: hex BLAKE2b of the token (tokens are long and random,
// so no password hashing is needed for them).
std::string TokenDigest(std::string_view token);

struct PasswordCost {
    unsigned long long opsLimit = 2;  // libsodium's interactive level
    size_t memLimit = 64ull * 1024 * 1024;
};

// Argon2id hash string; empty on failure (out of memory).
std::string HashPassword(std::string_view password, const PasswordCost& cost);
bool VerifyPassword(std::string_view password, const std::string& hash);

// Platform sign-in code: "<expiry>.<hex HMAC-SHA256(key, playerId|expiry)>".
std::string IssuePlatformAuthCode(std::string_view key, std::string_view playerId, int64_t expiresAt);
// Codes that expire further than maxLifetime seconds ahead are refused too.
bool VerifyPlatformAuthCode(std::string_view key, std::string_view playerId, std::string_view code,
                            int64_t now, int64_t maxLifetime);

// Makes sure libsodium is initialised (safe to call often).
bool CryptoInit();

}  // namespace backend
