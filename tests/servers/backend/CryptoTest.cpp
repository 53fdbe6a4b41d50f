/*
 * Checks the hashing, password and token helpers through their visible results alone, with no
 * server or storage. Request hashes are compared with plain MD5 of the expected text, and platform
 * codes are checked against times passed in as arguments, so no case depends on the real clock.
 */
#include <gtest/gtest.h>

#include "servers/backend/Crypto.h"

namespace backend {
namespace {

TEST(CryptoTest, RequestHashIsLowerHexMd5OverTheAsciiForm) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(RequestHash({"ann", "pw"}, "key"), Md5Hex("annpwkey"));
    // The two UTF-8 bytes of the accented letter become a single question mark, so the replacement
    // works per character and not per byte.
    EXPECT_EQ(RequestHash({"Jos\xC3\xA9"}, "key"), Md5Hex("Jos?key"));
    EXPECT_EQ(RequestHash({}, "key"), Md5Hex("key"));
}

TEST(CryptoTest, PasswordsVerifyOnlyWithTheSamePassword) {
    const std::string hash = HashPassword("correct horse", {1, 8192});
    // rfind with position 0 is a prefix test.
    ASSERT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(VerifyPassword("correct horse", hash));
    EXPECT_FALSE(VerifyPassword("correct horsE", hash));
    EXPECT_FALSE(VerifyPassword("correct horse", ""));
    EXPECT_NE(HashPassword("correct horse", {1, 8192}), hash);  // salted
}

TEST(CryptoTest, PlatformCodesAreBoundToPlayerKeyAndTime) {
    const std::string code = IssuePlatformAuthCode("platform-key", "g123", 1000);
    EXPECT_TRUE(VerifyPlatformAuthCode("platform-key", "g123", code, 900, 600));
    EXPECT_FALSE(VerifyPlatformAuthCode("platform-key", "g124", code, 900, 600));   // other player
    EXPECT_FALSE(VerifyPlatformAuthCode("other-key", "g123", code, 900, 600));      // other key
    EXPECT_FALSE(VerifyPlatformAuthCode("platform-key", "g123", code, 1001, 600));  // expired
    // At time 100 the code has 900 left, more than the allowed 600. At time 900 it has 100 left
    // and passes.
    EXPECT_FALSE(VerifyPlatformAuthCode("platform-key", "g123", code, 100, 600));   // lives too long
    EXPECT_FALSE(VerifyPlatformAuthCode("", "g123", IssuePlatformAuthCode("", "g123", 1000), 900, 600));
    EXPECT_FALSE(VerifyPlatformAuthCode("platform-key", "g123", "1000.00", 900, 600));
}

TEST(CryptoTest, TokensAreRandomAndKeysUseTheAlphabet) {
    EXPECT_NE(RandomToken(), RandomToken());
    EXPECT_EQ(RandomToken(16).size(), 32u);
    const std::string key = RandomKey(64);
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
}

}  // namespace
}  // namespace backend
