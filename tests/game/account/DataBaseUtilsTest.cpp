/*
 * Checks the account code's helper functions through tables of inputs and expected results, with
 * no world, scene or server. The helpers cover the request hash, the parsing of numbers and
 * records, script addresses, name filters and the texts for error replies. Where a helper reports
 * a problem in the log, a capturing sink is put in place for the length of one scope, so the lines
 * belong to the call under test.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/account/LoginErrorCode.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginProDataBase.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

using Utils = kx_DataBaseUtils;

TEST(DataBaseUtils, Md5SumIsUpperCaseAndTheHashFieldItsLowerCase) {
    EXPECT_EQ(Utils::Md5Sum("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The parts and the key are joined without a separator before hashing: "a", "b" and "c" give
    // "abc", the same text as in the line above and the one below.
    EXPECT_EQ(Utils::RequestHash({"a", "b"}, "c"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Utils::RequestHash({}, "abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DataBaseUtils, CharactersOutsideAsciiHashAsQuestionMarks) {
    struct Case {
        const char* in;
        const char* ascii;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Jos\xC3\xA9", "Jos?"},  // two-byte character
        {"\xE2\x82\xAC"
         "5",
         "?5"},                         // euro sign, three bytes
        {"a\xF0\x9F\x98\x80z", "a?z"},  // outside the basic plane: still one character
        {"\xFF\xC3", "??"},             // bytes that start no valid sequence
        {"\xED\xA0\x80", "???"},        // an encoded surrogate is not a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::AsciiForm(c.in), c.ascii) << c.in;
        EXPECT_EQ(Utils::Md5Sum(c.in), Utils::Md5Sum(c.ascii)) << c.in;
    }
    // The accented letter hashes as "Jos?", so it is not reduced to its base letter "e".
    EXPECT_NE(Utils::Md5Sum("Jos\xC3\xA9"), Utils::Md5Sum("Jose"));
}

TEST(DataBaseUtils, ToIntParsesIntegersAndWarnsOnAnythingElse) {
    struct Case {
        const char* text;
        int value;
        bool valid;
    };
    // Surrounding white space and a sign are allowed, but the rest must be decimal digits.
    // 2147483648 is one more than INT_MAX and gives 0 instead of wrapping round; since "0" is a
    // valid value as well, only the warning tells the two apart.
    const Case cases[] = {
        {"42", 42, true},
        {" -7\n", -7, true},
        {"+3", 3, true},
        {"-2147483648", INT_MIN, true},
        {"2147483647", INT_MAX, true},
        {"12a", 0, false},
        {"", 0, false},
        {"-", 0, false},
        {"1 2", 0, false},
        {"2147483648", 0, false},
        {"0x10", 0, false},
    };
    for (const Case& c : cases) {
        // A new sink for each row, so the count of lines covers this one call.
        core::CaptureLogSink log;
        core::ScopedLogSink scope(log);
        EXPECT_EQ(Utils::ToInt(c.text), c.value) << c.text;
        if (c.valid) {
            EXPECT_TRUE(log.Lines().empty()) << c.text;
        } else {
            ASSERT_EQ(log.Lines().size(), 1u) << c.text;
            EXPECT_EQ(log.Lines()[0],
                      (core::CaptureLogSink::Line{core::LogLevel::Warning,
                                                  std::string("Can't parse this string: ") + c.text}));
        }
    }
}

TEST(DataBaseUtils, TimeFormatShowsHoursWithinTheDayAndMinutes) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Seconds are cut off and not rounded, so 3599 s still shows 59 minutes. Whole days are
    // dropped: 90000 s is 25 hours and shows as "01h:00m".
    const Case cases[] = {
        {0, "00h:00m"},     {59, "00h:00m"},    {3599, "00h:59m"},  {3600, "01h:00m"},
        {86399, "23h:59m"}, {86400, "00h:00m"}, {90000, "01h:00m"}, {36000 + 300, "10h:05m"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::TimeFormat(c.seconds), c.text) << c.seconds;
}

TEST(DataBaseUtils, SplitKeepsEmptyFieldsAndRecordsSkipEmptyLines) {
    EXPECT_EQ(Utils::Split("a||b", '|'), (std::vector<std::string>{"a", "", "b"}));
    // An empty text gives one empty field and not an empty list, so the first field can be read
    // without a check. SplitRecords differs in that it drops empty lines.
    EXPECT_EQ(Utils::Split("", '|'), (std::vector<std::string>{""}));
    EXPECT_EQ(Utils::Split("x|", '|'), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(Utils::SplitRecords("\na|1\n\nb|2\n"), (std::vector<std::string>{"a|1", "b|2"}));
}

TEST(DataBaseUtils, ContainsAnyIsCaseSensitive) {
    EXPECT_TRUE(Utils::ContainsAny("Red|Wolves", {"#", "|"}));
    EXPECT_FALSE(Utils::ContainsAny("wolves", {"W", "#"}));
    EXPECT_FALSE(Utils::ContainsAny("wolves", {}));
}

TEST(DataBaseUtils, GenerateKeyDrawsFromLettersAndDigits) {
    // The fixed seed makes the draws repeatable. With 400 characters, all three kinds can be
    // expected to turn up.
    core::Random random(7);
    EXPECT_EQ(Utils::GenerateKey(0, random), "");
    EXPECT_EQ(Utils::GenerateKey(-3, random), "");
    const std::string key = Utils::GenerateKey(400, random);
    ASSERT_EQ(key.size(), 400u);
    bool upper = false, lower = false, digit = false;
    for (char c : key) {
        // The character functions are undefined for negative values, which a plain char may hold,
        // hence the cast.
        ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
        upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
        lower |= std::islower(static_cast<unsigned char>(c)) != 0;
        digit |= std::isdigit(static_cast<unsigned char>(c)) != 0;
    }
    EXPECT_TRUE(upper && lower && digit);
}

TEST(LoginProDataBase, GetUrlJoinsHostAndScriptAndRefusesAMalformedAddress) {
    const std::string malformed =
        "URL is not well formed, please check if your php script have the same name and have assign the host "
        "path.";
    kx_LoginProDataBase settings;
    // Without a base the address would be a bare file name, which a client takes for a host.
    for (const char* base : {"", "kx_host/", "http://", "http://127.0.0.1:8080 /"}) {
        settings.PhpHostPath = base;
        core::CaptureLogSink log;
        core::ScopedLogSink scope(log);
        // A refused address gives no value, so a caller cannot send a request by mistake, and the
        // reason goes to the log. The last base looks complete but has a space after the port.
        EXPECT_EQ(settings.GetUrl(URLType::Login), std::nullopt) << base;
        EXPECT_TRUE(log.Contains(malformed)) << base;
    }
    settings.PhpHostPath = "http://127.0.0.1:8080/";
    core::CaptureLogSink log;
    core::ScopedLogSink scope(log);
    EXPECT_EQ(settings.GetUrl(URLType::Clans), "http://127.0.0.1:8080/kx_Clan.php");
    EXPECT_EQ(settings.GetUrl(URLType::Creator), "http://127.0.0.1:8080/kx_DatabaseCreator.php");
    EXPECT_TRUE(log.Lines().empty());
    // A value outside the enumeration picks no script name.
    EXPECT_EQ(settings.GetUrl(static_cast<URLType>(14)), "http://127.0.0.1:8080/.php");
}

TEST(LoginProDataBase, FilterNameIgnoresCaseAndFindsWordsInsideNames) {
    kx_LoginProDataBase settings;
    // An empty text is found inside any name, so an empty filter entry has to be skipped or it
    // would refuse every player.
    settings.UserNameFilters = {"badword", ""};
    EXPECT_TRUE(settings.FilterName("xXBadWordXx"));
    EXPECT_TRUE(settings.FilterName("BADWORD"));
    // The word must appear unbroken: the underscore is not ignored, so this name passes.
    EXPECT_FALSE(settings.FilterName("bad_word"));
    EXPECT_FALSE(settings.FilterName("Ann"));  // the empty entry filters nothing
}

TEST(LoginErrors, ReplyCodesShowTheirMessages) {
    struct Case {
        const char* reply;
        std::optional<LoginErrorCode> code;
        const char* message;
    };
    // White space around a number is ignored. Numbers without a message, such as 0 and 10, give no
    // code and are worded differently from text that is no number, which is repeated as it came;
    // an empty reply belongs to the second kind.
    const Case cases[] = {
        {" 2 ", LoginErrorCode::PasswordIncorrect, "Password is incorrect!"},
        {"7", LoginErrorCode::NotActive, "Your account is not active yet, verify your email to active."},
        {"9\n", LoginErrorCode::UserAndEmailNotFound,
         "User or email is not found, or they are not of the same account."},
        {"10", std::nullopt, "Error code not define: 10"},
        {"0", std::nullopt, "Error code not define: 0"},
        {"Database down", std::nullopt, "Unknown error: Database down"},
        {"", std::nullopt, "Unknown error: "},
    };
    for (const Case& c : cases) {
        const LoginError error = DescribeLoginError(c.reply);
        EXPECT_EQ(error.code, c.code) << c.reply;
        EXPECT_EQ(error.message, c.message) << c.reply;
    }
}
