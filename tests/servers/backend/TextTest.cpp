/*
 * Checks the functions that turn raw request text into checked values: UTF-8, names, integers,
 * form fields and the small separator-based lists, along with URL redaction and refusal replies.
 * The tests call them directly on literals, with no server or storage, and share no state, so they
 * can run in any order. The parsers report bad input through a result that tests false, which
 * keeps it apart from a valid empty list.
 */
#include <gtest/gtest.h>

#include "servers/backend/Form.h"
#include "servers/backend/Lists.h"
#include "servers/backend/PostgresStorage.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Text.h"

namespace backend {
namespace {

TEST(TextTest, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    };
    // A lone C3 lacks its continuation byte, F4 90 80 80 would decode to U+110000, just past the
    // last code point U+10FFFF, and FF occurs nowhere in UTF-8. Empty text counts as valid.
    const Case cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},  // overlong, surrogate
        {"\xF4\x90\x80\x80", false},
        {"\xFF", false},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(TextTest, HashFormMapsEachCodePointToOneQuestionMark) {
    EXPECT_EQ(AsciiForHash("Jos\xC3\xA9"), "Jos?");
    // The escape \x80 ends before the x only because x is no hex digit; a letter from a to f there
    // would be read as part of it.
    EXPECT_EQ(AsciiForHash("\xF0\x9F\x98\x80x"), "?x");  // a 4-byte code point is one character
    EXPECT_EQ(AsciiForHash("a?b"), "a?b");
}

TEST(TextTest, NamesAndEmails) {
    for (const char* name : {"Red Fox_2", "abc", "A"}) EXPECT_TRUE(IsValidName(name)) << name;
    for (const char* name : {"", "Red-Fox", "a|b", "x\n", "caf\xC3\xA9", "a;DROP"})
        EXPECT_FALSE(IsValidName(name));
    for (const char* mail : {"ann@example.org", "a.b+c@mail.example.com", "x@a-b.co"})
        EXPECT_TRUE(IsValidEmail(mail)) << mail;
    for (const char* mail : {"", "ann", "ann@example", "@example.org", "a..b@example.org", "ann@-x.org",
                             "ann@1x.org", ".a@example.org", "a@example.org\r\nBcc: x@y.z"})
        EXPECT_FALSE(IsValidEmail(mail)) << mail;
}

TEST(TextTest, FreeTextLosesSeparatorsAndIsCut) {
    // The bar vanishes, while the line feed, carriage return and tab each become one space, so c
    // and d end up two spaces apart. Only the ends are trimmed; inner runs stay.
    EXPECT_EQ(CleanFreeText("a|b\nc\r\td", 100), "ab c  d");
    EXPECT_EQ(CleanFreeText("  spaced  ", 100), "spaced");
    EXPECT_EQ(CleanFreeText("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");  // code points, not bytes
    EXPECT_EQ(CleanFreeText("ok\xFFok", 100), "okok");
    EXPECT_EQ(CleanFreeText("|||", 100), "");
}

TEST(TextTest, StrictIntegers) {
    EXPECT_EQ(ParseInt("42"), 42);
    EXPECT_EQ(ParseInt("-1"), -1);
    // The last value has 20 digits, more than 64 bits can hold, and must be refused rather than
    // clamped.
    for (const char* bad : {"", " 1", "1 ", "+1", "1a", "0x10", "99999999999999999999"})
        EXPECT_FALSE(ParseInt(bad).has_value()) << bad;
}

TEST(TextTest, DatabaseUrlsLoseTheirPasswordsForLogs) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://kx:s3cret@db/kx", "postgresql://kx:***@db/kx"},
        {"postgresql://db/kx?user=kx&password=s3cret", "postgresql://db/kx?user=kx&password=***"},
        {"postgres://db/kx?password=s3cret&sslmode=require", "postgres://db/kx?password=***&sslmode=require"},
        {"postgresql://kx@db/kx", "postgresql://kx@db/kx"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(RedactUrl(url), shown);
}

TEST(FormTest, ParsesFieldsInAnyOrderAndDecodes) {
    FormError error;
    // Both %20 and + decode to a space, and flag counts as present without an equals sign. The
    // second a loses its value but still makes a the last name.
    auto form = Form::Parse("b=x%20y+z&a=1&empty=&flag&a=2", {}, error);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Get("a"), "1");  // first value wins
    EXPECT_EQ(form->Get("b"), "x y z");
    EXPECT_TRUE(form->Has("empty"));
    EXPECT_TRUE(form->Has("flag"));
    EXPECT_FALSE(form->Has("missing"));
    EXPECT_EQ(form->LastName(), "a");
    EXPECT_EQ(*PercentDecode(PercentEncode("a&b=c|\xC3\xA9")), "a&b=c|\xC3\xA9");
}

TEST(FormTest, RefusesMalformedAndOversizedForms) {
    FormLimits limits;
    limits.maxBody = 100;
    limits.maxFields = 3;
    limits.maxValue = 10;
    struct Case {
        std::string body;
        FormError error;
    };
    // Each body breaks one rule: 101 bytes against 100, four fields against three, 11 characters
    // against 10. The name limit is left at its default. %C3 is a well-formed escape, so UTF-8 has
    // to be checked after decoding.
    const Case cases[] = {
        {std::string(101, 'a'), FormError::TooLarge},
        {"a=1&b=2&c=3&d=4", FormError::TooManyFields},
        {"a=01234567890", FormError::ValueTooLong},
        {std::string(40, 'n') + "=1", FormError::NameTooLong},
        {"a=%4", FormError::BadEscape},
        {"a=%zz", FormError::BadEscape},
        {"a=%C3", FormError::BadUtf8},
        {"a=%C0%AF", FormError::BadUtf8},
    };
    for (const auto& c : cases) {
        FormError error = FormError::None;
        EXPECT_FALSE(Form::Parse(c.body, limits, error)) << c.body;
        EXPECT_EQ(error, c.error) << c.body;
    }
}

TEST(ListsTest, MemberListsSkipEmptyAndRoleLessPieces) {
    // The empty piece and 17, which has no role, are skipped, whereas a bad number or the role 4
    // refuses the whole list.
    auto members = ParseMemberList("12-3,,40-0,17,");
    ASSERT_TRUE(members);
    EXPECT_EQ(*members, (std::vector<MemberEntry>{{12, 3}, {40, 0}}));
    EXPECT_EQ(EncodeMemberList(*members), "12-3,40-0,");
    EXPECT_TRUE(ParseMemberList("")->empty());
    for (const char* bad : {"12-4,", "x-1,", "12-1;DROP TABLE clans", "-5-1,"})
        EXPECT_FALSE(ParseMemberList(bad)) << bad;
}

TEST(ListsTest, IdListsInBothFormsAndBounded) {
    EXPECT_EQ(*ParseIdList("3,7,"), (std::vector<int64_t>{3, 7}));
    EXPECT_EQ(*ParseIdList("3,7"), (std::vector<int64_t>{3, 7}));
    EXPECT_TRUE(ParseIdList(",")->empty());
    EXPECT_FALSE(ParseIdList("3,x"));
    EXPECT_FALSE(ParseIdList("1) OR (1=1"));
    std::string huge;
    // The <= adds one entry more than the limit, the smallest list that must be refused.
    for (int i = 0; i <= static_cast<int>(kMaxListEntries); ++i) huge += "1,";
    EXPECT_FALSE(ParseIdList(huge));
}

TEST(ListsTest, OwnedItemsSettingsAndFriends) {
    EXPECT_EQ(*ParseOwnedItems("0,3--2,1-"), (std::vector<OwnedItem>{{0, 3}, {2, 1}}));
    EXPECT_EQ(EncodeOwnedItems({{0, 3}, {2, 1}}), "0,3-2,1-");
    EXPECT_FALSE(ParseOwnedItems("0,3,4-"));
    EXPECT_FALSE(ParseOwnedItems("9,1-"));
    const auto settings = ParseSettings("2,1,");
    EXPECT_FALSE(settings.allCanInvite);  // only 1 means true
    EXPECT_TRUE(settings.isPublic);
    EXPECT_EQ(EncodeSettings({true, false}), "1,0,");
    // The second argument caps the number of names: three names against a cap of 2 are refused,
    // not cut. Empty pieces are skipped.
    EXPECT_EQ(*ParseFriends("ann/Bob_2//Null", 25), (std::vector<std::string>{"ann", "Bob_2", "Null"}));
    EXPECT_FALSE(ParseFriends("ann|x", 25));
    EXPECT_FALSE(ParseFriends("a/b/c", 2));
}

}  // namespace
}  // namespace backend

namespace backend {
namespace {

TEST(ReplyTest, RefusalsNeverCarryASuccessToken) {
    EXPECT_EQ(Fail("error: no such clan").body, "error: no such clan");
    // The match is on substrings, not words: eyes contains yes and information contains info, so
    // both are replaced by the plain error.
    for (const char* text : {"already done", "eyes", "saved", "information", "nothing to update", "007009"})
        EXPECT_EQ(Fail(text).body, "error") << text;
}

}  // namespace
}  // namespace backend
