/*
 * Translates between key codes, their text names and mouse button numbers through one table
 * indexed by key code. Bad input yields an empty name or KeyCode::None rather than an error, and
 * the input system treats None as a key that is never pressed.
 */
#include "platform/engine/input/KeyCode.h"

#include <array>
#include <cctype>

namespace eng {
namespace {

// A row's position is its key code, so a new key needs its row at the same place as in the enum. A
// forgotten row still compiles: later names shift and the array ends in empty ones.
struct KeyNames {
    std::string_view name;  // the lower-case name
    std::string_view enumName;
};

// Indexed by KeyCode; kept in the enum's order.
constexpr std::array<KeyNames, kKeyCodeCount> kNames{{
    {"none", "None"},
    {"backspace", "Backspace"},
    {"tab", "Tab"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"space", "Space"},
    {"delete", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"page up", "PageUp"},
    {"page down", "PageDown"},
    {"0", "Alpha0"},
    {"1", "Alpha1"},
    {"2", "Alpha2"},
    {"3", "Alpha3"},
    {"4", "Alpha4"},
    {"5", "Alpha5"},
    {"6", "Alpha6"},
    {"7", "Alpha7"},
    {"8", "Alpha8"},
    {"9", "Alpha9"},
    {"a", "A"},
    {"b", "B"},
    {"c", "C"},
    {"d", "D"},
    {"e", "E"},
    {"f", "F"},
    {"g", "G"},
    {"h", "H"},
    {"i", "I"},
    {"j", "J"},
    {"k", "K"},
    {"l", "L"},
    {"m", "M"},
    {"n", "N"},
    {"o", "O"},
    {"p", "P"},
    {"q", "Q"},
    {"r", "R"},
    {"s", "S"},
    {"t", "T"},
    {"u", "U"},
    {"v", "V"},
    {"w", "W"},
    {"x", "X"},
    {"y", "Y"},
    {"z", "Z"},
    {"up", "UpArrow"},
    {"down", "DownArrow"},
    {"right", "RightArrow"},
    {"left", "LeftArrow"},
    {"f1", "F1"},
    {"f2", "F2"},
    {"f3", "F3"},
    {"f4", "F4"},
    {"f5", "F5"},
    {"f6", "F6"},
    {"f7", "F7"},
    {"f8", "F8"},
    {"f9", "F9"},
    {"f10", "F10"},
    {"f11", "F11"},
    {"f12", "F12"},
    {"left shift", "LeftShift"},
    {"right shift", "RightShift"},
    {"left ctrl", "LeftControl"},
    {"right ctrl", "RightControl"},
    {"left alt", "LeftAlt"},
    {"right alt", "RightAlt"},
    {"[0]", "Keypad0"},
    {"[1]", "Keypad1"},
    {"[2]", "Keypad2"},
    {"[3]", "Keypad3"},
    {"[4]", "Keypad4"},
    {"[5]", "Keypad5"},
    {"[6]", "Keypad6"},
    {"[7]", "Keypad7"},
    {"[8]", "Keypad8"},
    {"[9]", "Keypad9"},
    {"enter", "KeypadEnter"},
    {"-", "Minus"},
    {"=", "Equals"},
    {",", "Comma"},
    {".", "Period"},
    {"/", "Slash"},
    {";", "Semicolon"},
    {"'", "Quote"},
    {"[", "LeftBracket"},
    {"]", "RightBracket"},
    {"\\", "Backslash"},
    {"`", "BackQuote"},
    {"mouse 0", "Mouse0"},
    {"mouse 1", "Mouse1"},
    {"mouse 2", "Mouse2"},
    {"mouse 3", "Mouse3"},
    {"mouse 4", "Mouse4"},
    {"mouse 5", "Mouse5"},
    {"mouse 6", "Mouse6"},
}};

// Comparing sizes first keeps b[i] in range. The casts matter because std::tolower is undefined
// for negative values, which a plain char can hold.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The range check guards the table against codes cast from arbitrary integers; those give an empty
// view, while None gives "none".
std::string_view KeyName(KeyCode key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCodeCount ? kNames[i].name : std::string_view{};
}

// Accepts either spelling in any letter case, so "left shift" and "LeftShift" give the same key.
// The first match in table order wins. Note that "enter" is the keypad key and "return" the main
// one, just as "[1]" is Keypad1 and "1" is Alpha1. The search starts at 1 because None is also the
// answer for no match.
KeyCode KeyCodeFromName(std::string_view name) {
    for (int i = 1; i < kKeyCodeCount; ++i) {
        if (kNames[i].name == name || EqualsIgnoreCase(kNames[i].enumName, name) ||
            EqualsIgnoreCase(kNames[i].name, name))
            return static_cast<KeyCode>(i);
    }
    return KeyCode::None;
}

// Relies on Mouse0 to Mouse6 being consecutive in the enum: button 2 gives Mouse2, while 7 or -1
// gives None.
KeyCode MouseButtonKey(int button) {
    if (button < 0 || button > 6) return KeyCode::None;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}

}  // namespace eng
