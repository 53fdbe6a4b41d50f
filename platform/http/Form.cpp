/*
 * Form bodies are built in two stages: fields are stored as raw text, and escaping happens only
 * when the body is produced, so lookups compare unescaped names.
 */
#include "platform/http/Form.h"

namespace http {

Form& Form::Add(std::string name, std::string value) {
    m_fields.emplace_back(std::move(name), std::move(value));
    return *this;
}

const std::string* Form::Find(std::string_view name) const {
    for (const auto& [key, value] : m_fields)
        if (key == name) return &value;
    return nullptr;
}

std::string Form::Encode() const {
    std::string out;
    for (const auto& [name, value] : m_fields) {
        if (!out.empty()) out += '&';
        out += FormEncode(name);
        out += '=';
        out += FormEncode(value);
    }
    return out;
}

std::string FormEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three output characters per byte is the worst case, so the loop never has to reallocate.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '*' || c == '-' || c == '.' || c == '_';
        if (keep) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            // The high half of the byte goes first: the UTF-8 bytes C3 A9 become "%C3%A9".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace http
