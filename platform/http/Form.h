#pragma once
// An url-encoded form: fields keep the order in which they were added, because the account
// backend reads some requests positionally and every request is documented field by field.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace http {

class Form {
public:
    using Field = std::pair<std::string, std::string>;

    // Text values are UTF-8; they are percent-encoded byte by byte when the body is built.
    Form& Add(std::string name, std::string value);
    Form& Add(std::string name, std::string_view value) { return Add(std::move(name), std::string(value)); }
    Form& Add(std::string name, const char* value) {
        return Add(std::move(name), std::string(value ? value : ""));
    }
    // Integers go as decimal text; a switch goes as 0 or 1.
    Form& Add(std::string name, bool value) { return Add(std::move(name), std::string(value ? "1" : "0")); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Form& Add(std::string name, T value) {
        return Add(std::move(name), std::to_string(value));
    }

    const std::vector<Field>& Fields() const { return m_fields; }
    // The value of the first field with that name, or nullptr.
    const std::string* Find(std::string_view name) const;
    bool Empty() const { return m_fields.empty(); }

    // "name=value&name=value" as application/x-www-form-urlencoded.
    std::string Encode() const;

private:
    std::vector<Field> m_fields;
};

// Percent-encodes bytes for a form: letters, digits and "*-._" stay, a space becomes "+",
// everything else (UTF-8 sequences included) becomes %XX with upper-case hex digits.
std::string FormEncode(std::string_view bytes);

}  // namespace http
