/*
 * Checks the pure text functions under the HTTP client with tables of input and expected output:
 * form encoding, the test for a well-formed absolute URI, and MD5 digests in hex. No server or
 * client is involved, so a failure here points at the function itself.
 */
#include <gtest/gtest.h>

#include "platform/http/Form.h"
#include "platform/http/Md5.h"
#include "platform/http/Uri.h"

TEST(HttpForm, EncodesBytesTheFormWay) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Letters, digits and * - . _ pass unchanged, and every other byte shown becomes % with two
    // upper-case hex digits, except the space, which becomes +. Escaping works on bytes, not
    // characters, so a four-byte UTF-8 character gives four escapes. The tilde is escaped too,
    // unlike in plain URI encoding.
    const Case cases[] = {
        {"", ""},
        {"azAZ09*-._", "azAZ09*-._"},
        {"a b", "a+b"},
        {"+&=%", "%2B%26%3D%25"},
        {"~/|?#", "%7E%2F%7C%3F%23"},
        {"\xC3\xA9", "%C3%A9"},                // é as its two UTF-8 bytes
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},  // a character outside the basic plane
        {"\n\r", "%0A%0D"},
    };
    for (const Case& c : cases) EXPECT_EQ(http::FormEncode(c.in), c.out) << c.in;
}

TEST(HttpForm, KeepsDuplicateNamesInOrder) {
    http::Form form;
    form.Add("b", "1").Add("a", -7).Add("b", "2").Add("on", false);
    EXPECT_EQ(form.Encode(), "b=1&a=-7&b=2&on=0");
    // Find returns a pointer to the first value under a name, so "b" gives "1" and not "2". A name
    // that was never added gives null, so callers must check before dereferencing.
    ASSERT_NE(form.Find("b"), nullptr);
    EXPECT_EQ(*form.Find("b"), "1");
    EXPECT_EQ(form.Find("c"), nullptr);
}

TEST(HttpUri, WellFormedAbsoluteUri) {
    struct Case {
        const char* uri;
        bool ok;
    };
    // An http address needs // and a host, while another scheme such as urn may do without. Port
    // 65536 is one above the largest 16-bit value, a % needs two hex digits after it, and spaces,
    // backslashes and raw non-ASCII bytes must already be escaped.
    const Case cases[] = {
        {"http://127.0.0.1:8080/kx_Login.php", true},
        {"https://example.com/game/scripts/kx_Init.php?x=1&y=%20#top", true},
        {"HTTP://Example.COM", true},
        {"http://user:pw@host/", true},
        {"http://[::1]:80/a", true},
        {"urn:isbn:0451450523", true},
        {"", false},
        {"kx_Login.php", false},  // what an empty base address gives
        {"/kx_Login.php", false},
        {"//host/kx_Login.php", false},
        {"http:kx_Login.php", false},
        {"http://", false},
        {"http:///kx_Login.php", false},
        {"http://host:65536/", false},
        {"http://host:8a/", false},
        {"http://ho st/", false},
        {"http://host/a b", false},
        {"http://host/%zz", false},
        {"http://host/%4", false},
        {"http://host/\xC3\xA9", false},
        {"http://[::1/", false},
        {"1http://host/", false},
        {"ht tp://host/", false},
        {"http://host\\path", false},
    };
    for (const Case& c : cases) EXPECT_EQ(http::IsWellFormedAbsoluteUri(c.uri), c.ok) << c.uri;
}

TEST(HttpMd5, KnownDigests) {
    // The comparison is exact, so the digest has to come as 32 lower-case hex digits.
    EXPECT_EQ(http::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(http::Md5Hex("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
}
