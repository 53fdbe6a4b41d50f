/*
 * Checks composite formatting with indexed placeholders, widths and number patterns, and that text
 * which is no valid placeholder passes through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/core/Format.h"

using core::Format;

TEST(Format, PlaceholdersAndSpecifiers) {
    struct Case {
        std::string got, want;
    };
    // 2.25 is exact in binary, so F1 meets a true tie and gives 2.2. A positive width pads on the
    // left, a negative one on the right. A signed char prints as a number, a plain char as a
    // letter.
    const Case cases[] = {
        {Format("{0} killed {1}", "Ann", "Bob"), "Ann killed Bob"},
        {Format("{1}{0}", 1, 2), "21"},
        {Format("{0:D2}:{1:D2}", 3, 7), "03:07"},
        {Format("{0:00}", 5), "05"},
        {Format("{0:00}", 123), "123"},
        {Format("{0:N2}", 1234.5), "1,234.50"},
        {Format("{0:N0}", 1234567), "1,234,567"},
        {Format("{0:F1}", 2.25f), "2.2"},
        {Format("{0:0.0}", 3.14159), "3.1"},
        {Format("{0,5}|{1,-4}|", "ab", "c"), "   ab|c   |"},
        {Format("{{0}} {0}", 9), "{0} 9"},
        {Format("{0}", true), "True"},
        {Format("{0}", 0.5f), "0.5"},
        {Format("{0:D3}", -5), "-005"},
        {Format("{0}{1}", 'x', static_cast<signed char>(65)), "x65"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, ArgumentsAreNotReparsedAndBadPlaceholdersStay) {
    EXPECT_EQ(Format("[{0}]", "{1}"), "[{1}]");
    EXPECT_EQ(Format("{2} {0}", "a"), "{2} a");
    EXPECT_EQ(Format("open {0", "a"), "open {0");
    EXPECT_EQ(Format("{x}", "a"), "{x}");
}
