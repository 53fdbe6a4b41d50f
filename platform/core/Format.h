#pragma once
// Composite formatting as the game's texts use it: "{0}", "{0:D2}", "{0:00}", "{1:N2}",
// "{0,-8}" (alignment), "{{" and "}}" for literal braces. Substituted text is never re-scanned.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace core {

class FormatArg {
public:
    FormatArg(bool v) : m_value(v) {}
    FormatArg(const char* v) : m_value(std::string(v ? v : "")) {}
    // A character is text, not its code.
    FormatArg(char v) : m_value(std::string(1, v)) {}
    FormatArg(std::string v) : m_value(std::move(v)) {}
    FormatArg(std::string_view v) : m_value(std::string(v)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : m_value(static_cast<int64_t>(v)) {}
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    FormatArg(T v) : m_value(static_cast<double>(v)) {}
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    FormatArg(T v) : m_value(static_cast<int64_t>(v)) {}

    // Formats with a .NET-style format string (empty: the default text).
    std::string ToString(std::string_view spec) const;

private:
    std::variant<bool, int64_t, double, std::string> m_value;
};

// Bad placeholders (missing index, unterminated brace) are kept literally, never thrown.
std::string FormatList(std::string_view pattern, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return FormatList(pattern, {FormatArg(args)...});
}

// Numeric format helpers shared with FormatArg.
std::string FormatNumber(double value, std::string_view spec);
std::string FormatInteger(int64_t value, std::string_view spec);

}  // namespace core
