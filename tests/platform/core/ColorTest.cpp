/*
 * Checks colour parsing, printing and blending, then gradients built from separate colour and
 * alpha keys. Parsed colours are compared as 8-bit channels, which hides float error, while
 * blended ones use a small tolerance. The gradient tests cover blending between keys, holding a
 * key's value in fixed mode, and the result outside the key range or without keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Color.h"
#include "platform/core/Gradient.h"
#include "tests/platform/core/MathAssert.h"

namespace core {
namespace {

using core::testing::Near;

TEST(ColorTest, FromHtmlAcceptsHexAndNames) {
    struct Case {
        const char* text;
        Color32 expected;
    };
    // A short form doubles each digit, so the 8 in #F80 becomes 0x88, which is 136. Without alpha
    // digits the colour is opaque, and letter case does not matter in digits or names.
    const Case cases[] = {
        {"#FF8000", {255, 128, 0, 255}}, {"#ff800040", {255, 128, 0, 64}}, {"#F80", {255, 136, 0, 255}},
        {"#F808", {255, 136, 0, 136}},   {"red", {255, 0, 0, 255}},        {"Grey", {128, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        Color out;
        ASSERT_TRUE(FromHtml(c.text, out)) << c.text;
        EXPECT_EQ(Color32::FromColor(out), c.expected) << c.text;
    }
}

TEST(ColorTest, FromHtmlFailureLeavesOutputUntouched) {
    // Only 3, 4, 6 or 8 digits after the # are accepted, and blanks are not trimmed, so the
    // trailing space in the last entry makes it fail.
    const char* bad[] = {"",        "#",      "#12",     "#12345", "#1234567",
                         "#GG0000", "FF0000", "#FF 000", "rouge",  "#FF0000 "};
    for (const char* text : bad) {
        // Distinct channel values make even a partial write by a failed parse show up.
        Color out{0.1f, 0.2f, 0.3f, 0.4f};
        EXPECT_FALSE(FromHtml(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, (Color{0.1f, 0.2f, 0.3f, 0.4f})) << text;
    }
}

TEST(ColorTest, ToHtmlClampsRoundsAndRoundTrips) {
    // Channels are clamped before scaling, and 0.5 * 255 = 127.5 rounds up to 128, hex 80.
    EXPECT_EQ(ToHtml(Color{1.5f, 0.5f, -1.0f, 1.0f}), "#FF8000FF");
    EXPECT_EQ(ToHtml(Color::magenta, false), "#FF00FF");
    Color back;
    ASSERT_TRUE(FromHtml(ToHtml(Color{0.2f, 0.4f, 0.6f, 0.8f}), back));
    // Text keeps 8 bits per channel, so the way back may differ by a fraction of one step of
    // 1/255.
    EXPECT_TRUE(Near(back, Color{0.2f, 0.4f, 0.6f, 0.8f}, 1.0f / 255));
}

TEST(ColorTest, LerpAndHsv) {
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2), Color::white);
    EXPECT_TRUE(Near(Color::Lerp(Color::clear, Color::white, 0.5f), Color{0.5f, 0.5f, 0.5f, 0.5f}));
    float h, s, v;
    Color::RGBToHSV({0.2f, 0.6f, 0.4f, 1}, h, s, v);
    EXPECT_TRUE(Near(Color::HSVToRGB(h, s, v), Color{0.2f, 0.6f, 0.4f, 1}));
    // Hue runs from 0 to 1 around the circle, so 2/3 stands for 240 degrees, pure blue.
    EXPECT_TRUE(Near(Color::HSVToRGB(2.0f / 3, 1, 1), Color::blue));
}

TEST(GradientTest, BlendEvaluatesAtAndBetweenKeys) {
    // The green key is given last although its time is in the middle, so the gradient has to order
    // the keys by time.
    Gradient g({{Color::red, 0.0f}, {Color::blue, 1.0f}, {Color::green, 0.5f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    struct Case {
        float t;
        Color expected;
    };
    // Colour and alpha are interpolated on their own keys: at 0.25 the colour is halfway from red
    // to green, while alpha has gone a quarter of the way from 1 to 0.
    const Case cases[] = {
        {0.0f, {1, 0, 0, 1}},  {0.5f, {0, 1, 0, 0.5f}}, {1.0f, {0, 0, 1, 0}}, {0.25f, {0.5f, 0.5f, 0, 0.75f}},
        {-3.0f, {1, 0, 0, 1}}, {9.0f, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(g.Evaluate(c.t), c.expected)) << c.t;
}

TEST(GradientTest, EndKeysHoldOutsideTheirTimes) {
    Gradient g({{Color::red, 0.3f}, {Color::blue, 0.7f}}, {{0.5f, 0.5f}});
    EXPECT_TRUE(Near(g.Evaluate(0.1f), Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(Near(g.Evaluate(0.9f), Color{0, 0, 1, 0.5f}));
    EXPECT_TRUE(Near(g.Evaluate(0.5f), Color{0.5f, 0, 0.5f, 0.5f}));
}

TEST(GradientTest, FixedModeHoldsEachKeyUpToItsTime) {
    Gradient g({{Color::red, 0.3f}, {Color::yellow, 0.6f}, {Color::green, 1.0f}}, {{1.0f, 0.0f}},
               GradientMode::Fixed);
    struct Case {
        float t;
        Color expected;
    };
    // A key's time is the inclusive end of its span: 0.3 is still red, 0.31 already takes the next
    // key, yellow.
    const Case cases[] = {
        {0.0f, Color::red},    {0.3f, Color::red},   {0.31f, Color::yellow},
        {0.6f, Color::yellow}, {0.9f, Color::green}, {1.0f, Color::green},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(g.Evaluate(c.t), c.expected)) << c.t;
}

TEST(GradientTest, DefaultAndKeylessGradientsAreOpaqueWhite) {
    EXPECT_EQ(Gradient().Evaluate(0.4f), Color::white);
    EXPECT_EQ(Gradient({}, {}).Evaluate(0.4f), Color::white);
}

}  // namespace
}  // namespace core
