#pragma once
// An url-encoded form as the client posts it: "a=1&b=x%20y". Field order is free; a name
// given twice keeps its first value (the client never repeats one).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend {

struct FormLimits {
    size_t maxBody = 64 * 1024;  // whole body, bytes
    size_t maxFields = 32;
    size_t maxName = 32;          // decoded bytes
    size_t maxValue = 16 * 1024;  // decoded bytes
};

enum class FormError { None, TooLarge, TooManyFields, NameTooLong, ValueTooLong, BadEscape, BadUtf8 };

const char* FormErrorText(FormError error);

class Form {
public:
    // Parses body; on failure returns nullopt and sets error. Values must be valid UTF-8.
    static std::optional<Form> Parse(std::string_view body, const FormLimits& limits, FormError& error);

    bool Has(std::string_view name) const;
    // The value, or empty when absent.
    const std::string& Get(std::string_view name) const;
    std::optional<std::string> Find(std::string_view name) const;
    // Name of the last field in the body, empty when there are none.
    const std::string& LastName() const;
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return m_fields; }

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// Decodes one percent-encoded component ("+" is a blank). Nullopt on a bad escape.
std::optional<std::string> PercentDecode(std::string_view text);
// Encodes for a form value (unreserved characters kept, everything else %XX).
std::string PercentEncode(std::string_view text);

}  // namespace backend
