/*
 * Wraps libsodium and OpenSSL for request hashes, random tokens and keys, password hashes and
 * signed platform sign-in codes. Results are printable text, with raw digests passing through
 * ToHex. Functions that need libsodium's setup call CryptoInit themselves, so callers need no
 * fixed order. A failed MD5 or password hash is returned as an empty string, which callers must
 * check for.
 */
#include "servers/backend/Crypto.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <vector>

#include "servers/backend/Text.h"

namespace backend {

namespace {

// Each byte gives two lower-case digits, high half first: 0xAF becomes "af".
std::string ToHex(const unsigned char* data, size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kHex[data[i] >> 4];
        out[2 * i + 1] = kHex[data[i] & 15];
    }
    return out;
}

}  // namespace

bool CryptoInit() {
    // sodium_init returns 0 the first time, 1 when already done and -1 on failure, so repeated
    // calls succeed.
    return sodium_init() >= 0;
}

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
    return ToHex(digest, size);
}

std::string RequestHash(std::initializer_list<std::string_view> parts, std::string_view secretKey) {
    std::string input;
    // Parts are joined in the given order with no separator and the key last, so both ends must
    // use the same order.
    for (std::string_view part : parts) input += AsciiForHash(part);
    input += AsciiForHash(secretKey);
    return Md5Hex(input);
}

bool SafeEquals(std::string_view a, std::string_view b) {
    // sodium_memcmp needs equal lengths, and its running time does not show where the first
    // difference lies.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The size counts random bytes, not characters: 16 gives a token of 32 hex digits.
std::string RandomToken(size_t bytes) {
    CryptoInit();
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return ToHex(buffer.data(), buffer.size());
}

std::string RandomKey(size_t length) {
    CryptoInit();
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out(length, 'A');
    // randombytes_uniform keeps all 62 characters equally likely. A random byte modulo 62 would
    // favour the first 8, as 256 = 4 * 62 + 8.
    for (char& c : out) c = kAlphabet[randombytes_uniform(static_cast<uint32_t>(kAlphabet.size()))];
    return out;
}

// There is no key or salt, so the same token always gives the same 64 hex digits and can be found
// by its digest.
std::string TokenDigest(std::string_view token) {
    CryptoInit();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return ToHex(digest, sizeof digest);
}

// The result carries its own salt and cost settings, so VerifyPassword needs nothing else and
// older hashes still verify after the cost changes. Hashing can fail when memLimit bytes cannot be
// allocated.
std::string HashPassword(std::string_view password, const PasswordCost& cost) {
    CryptoInit();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return std::string(out);
}

bool VerifyPassword(std::string_view password, const std::string& hash) {
    CryptoInit();
    // An empty hash, as left by a failed HashPassword, matches no password.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string IssuePlatformAuthCode(std::string_view key, std::string_view playerId, int64_t expiresAt) {
    CryptoInit();
    // The expiry is part of the signed message, so changing it in the code breaks the signature.
    const std::string message = std::string(playerId) + "|" + std::to_string(expiresAt);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    // The init, update and final calls accept a key of any length, unlike the one-shot function
    // with its fixed key size.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return std::to_string(expiresAt) + "." + ToHex(mac, sizeof mac);
}

bool VerifyPlatformAuthCode(std::string_view key, std::string_view playerId, std::string_view code,
                            int64_t now, int64_t maxLifetime) {
    if (key.empty()) return false;
    const size_t dot = code.find('.');
    if (dot == std::string_view::npos) return false;
    const auto expiresAt = ParseInt(code.substr(0, dot));
    // With now 900 and maxLifetime 600, expiries from 900 to 1500 pass. The upper bound refuses
    // codes that would stay valid too long.
    if (!expiresAt || *expiresAt < now || *expiresAt > now + maxLifetime) return false;
    // The code is issued again and compared as a whole, so an expiry written differently, such as
    // with a leading zero, also fails.
    return SafeEquals(IssuePlatformAuthCode(key, playerId, *expiresAt), code);
}

}  // namespace backend
