/*
 * Converts colours between float RGBA, HSV, 8-bit channels and HTML text. Text output goes through
 * Color32, so it carries the same clamping and rounding as the byte form. Parsing tries the name
 * table for text without a leading '#', and otherwise reads hex digits into bytes and converts
 * those back to floats.
 */
#include "platform/core/Color.h"

#include <cmath>

#include "platform/core/Mathf.h"

namespace core {

namespace {

uint8_t ToByte(float channel) {
    // Clamping comes first so that the rounded value fits a byte: 0.5 gives 127.5 and rounds to
    // 128, and 1.7 gives 255.
    return static_cast<uint8_t>(std::lround(Mathf::Clamp01(channel) * 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only a is lowercased, so b must already be lowercase, as the names in kNamedColors are.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

struct NamedColor {
    std::string_view name;
    Color color;
};

constexpr NamedColor kNamedColors[] = {
    {"white", Color::white},
    {"black", Color::black},
    {"red", Color::red},
    {"green", Color::green},
    {"blue", Color::blue},
    {"yellow", Color::yellow},
    {"cyan", Color::cyan},
    {"magenta", Color::magenta},
    {"gray", Color::gray},
    {"grey", Color::grey},
    {"clear", Color::clear},
    {"orange", {1.0f, 0.647f, 0.0f, 1.0f}},
    {"purple", {0.5f, 0.0f, 0.5f, 1.0f}},
};

}  // namespace

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float max = c.maxColorComponent();
    float min = Mathf::Min(c.r, Mathf::Min(c.g, c.b));
    float delta = max - min;
    v = max;
    s = max > 0.0f ? delta / max : 0.0f;
    // A grey has no hue; returning 0 here also avoids dividing by a zero delta.
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    float hue;
    if (max == c.r)
        hue = (c.g - c.b) / delta;
    else if (max == c.g)
        hue = 2.0f + (c.b - c.r) / delta;
    else
        hue = 4.0f + (c.r - c.g) / delta;
    // The hue is in sixths of the circle and is negative for reds leaning to blue: (1, 0, 0.5)
    // gives -0.5, then -0.083, which wraps to about 0.917.
    h = Mathf::Repeat(hue / 6.0f, 1.0f);
}

Color Color::HSVToRGB(float h, float s, float v) {
    if (s <= 0.0f) return {v, v, v, 1.0f};
    // Any h is wrapped first, so 1.25 acts as 0.25. For h = 0.5 with s and v at 1, the sector is 3
    // and f is 0, giving p = 0 and q = 1, which is cyan. Alpha is always 1.
    float sector = Mathf::Repeat(h, 1.0f) * 6.0f;
    int i = static_cast<int>(sector);
    float f = sector - static_cast<float>(i);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0:
            return {v, t, p, 1.0f};
        case 1:
            return {q, v, p, 1.0f};
        case 2:
            return {p, v, t, 1.0f};
        case 3:
            return {p, q, v, 1.0f};
        case 4:
            return {t, p, v, 1.0f};
        default:
            return {v, p, q, 1.0f};
    }
}

bool ApproxEqual(Color x, Color y, float eps) {
    return Mathf::Abs(x.r - y.r) <= eps && Mathf::Abs(x.g - y.g) <= eps && Mathf::Abs(x.b - y.b) <= eps &&
           Mathf::Abs(x.a - y.a) <= eps;
}

Color32 Color32::FromColor(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

std::string ToHtml(Color c, bool withAlpha) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Color32 c32 = Color32::FromColor(c);
    uint8_t channels[4] = {c32.r, c32.g, c32.b, c32.a};
    std::string out = "#";
    for (int i = 0; i < (withAlpha ? 4 : 3); ++i) {
        // High four bits first, then the low four: 136 is written as 88.
        out += kHex[channels[i] >> 4];
        out += kHex[channels[i] & 15];
    }
    return out;
}

bool FromHtml(std::string_view text, Color& out) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        for (const auto& named : kNamedColors)
            if (EqualsIgnoreCase(text, named.name)) {
                out = named.color;
                return true;
            }
        return false;
    }
    std::string_view hex = text.substr(1);
    size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int digits[8] = {};
    for (size_t i = 0; i < n; ++i) {
        digits[i] = HexDigit(hex[i]);
        // All digits are checked before out is written, which keeps it untouched on failure.
        if (digits[i] < 0) return false;
    }
    // Alpha starts opaque and stays so for the three-channel forms.
    uint8_t channels[4] = {0, 0, 0, 255};
    bool shortForm = n <= 4;
    size_t count = shortForm ? n : n / 2;
    for (size_t i = 0; i < count; ++i)
        channels[i] = shortForm ? static_cast<uint8_t>(digits[i] * 17)
                                : static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
    out = Color32{channels[0], channels[1], channels[2], channels[3]}.ToColor();
    return true;
}

}  // namespace core
