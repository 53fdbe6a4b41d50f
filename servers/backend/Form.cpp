/*
 * Turns a url-encoded body into a list of decoded name and value pairs in body order, and encodes
 * or decodes single components. Parse cuts the body at "&" and the first "=", then decodes each
 * side and checks it against the limits and for UTF-8. The first failure sets the error and gives
 * up the whole form. Lookups scan from the front, which is why the first of two equal names wins.
 */
#include "servers/backend/Form.h"

#include "servers/backend/Text.h"

namespace backend {

namespace {

// Value of one hex digit in either case, or -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Get and LastName return references, so an absent field needs an object that outlives the call.
const std::string kEmpty;

}  // namespace

const char* FormErrorText(FormError error) {
    switch (error) {
        case FormError::None:
            return "ok";
        case FormError::TooLarge:
            return "form too large";
        case FormError::TooManyFields:
            return "too many fields";
        case FormError::NameTooLong:
            return "field name too long";
        case FormError::ValueTooLong:
            return "field value too long";
        case FormError::BadEscape:
            return "bad percent escape";
        case FormError::BadUtf8:
            return "invalid UTF-8";
    }
    return "bad form";
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must exist: in "%4" index 2 is past the end and the escape is refused,
            // in "%41" it is the last character.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%2F" gives 2 * 16 + 15 = 47, the slash.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Unsigned, because a negative char from a non-ASCII byte would index kHex out of range
        // after the shift.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::optional<Form> Form::Parse(std::string_view body, const FormLimits& limits, FormError& error) {
    error = FormError::None;
    if (body.size() > limits.maxBody) {
        error = FormError::TooLarge;
        return std::nullopt;
    }
    Form form;
    size_t start = 0;
    // The bound is inclusive so that an empty body, or the empty piece after a trailing "&", still
    // enters the loop and leaves by the break below.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        // Cutting comes before decoding, so an escaped "&" or "=" inside a value does not split
        // it.
        const std::string_view pair = body.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            if (end == body.size()) break;
            continue;
        }
        // Tested before decoding, so no work goes into a field beyond the limit. Empty pieces, as
        // in "a=1&&b=2", were skipped above and do not count.
        if (form.m_fields.size() >= limits.maxFields) {
            error = FormError::TooManyFields;
            return std::nullopt;
        }
        const size_t eq = pair.find('=');
        // Without "=", eq is npos and the whole piece is the name, with an empty value. "a=b=c"
        // gives the name "a" and the value "b=c".
        auto name = PercentDecode(pair.substr(0, eq));
        auto value = PercentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!name || !value) {
            error = FormError::BadEscape;
            return std::nullopt;
        }
        if (name->size() > limits.maxName) {
            error = FormError::NameTooLong;
            return std::nullopt;
        }
        if (value->size() > limits.maxValue) {
            error = FormError::ValueTooLong;
            return std::nullopt;
        }
        if (!IsValidUtf8(*name) || !IsValidUtf8(*value)) {
            error = FormError::BadUtf8;
            return std::nullopt;
        }
        form.m_fields.emplace_back(std::move(*name), std::move(*value));
        if (end == body.size()) break;
    }
    return form;
}

bool Form::Has(std::string_view name) const {
    for (const auto& [n, v] : m_fields)
        if (n == name) return true;
    return false;
}

const std::string& Form::Get(std::string_view name) const {
    for (const auto& [n, v] : m_fields)
        if (n == name) return v;
    return kEmpty;
}

std::optional<std::string> Form::Find(std::string_view name) const {
    for (const auto& [n, v] : m_fields)
        if (n == name) return v;
    return std::nullopt;
}

const std::string& Form::LastName() const {
    return m_fields.empty() ? kEmpty : m_fields.back().first;
}

}  // namespace backend
