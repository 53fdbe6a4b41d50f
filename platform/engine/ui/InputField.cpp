/*
 * Holds the text of an input field and the choice of a dropdown, and keeps their visible parts and
 * listeners in step. Field text from code or from typing passes the same content rules, then Apply
 * stores it, refreshes the display and raises the change event. Focus starts by click, selection
 * or typing and ends by deselection, submit or disabling. The dropdown follows the same order:
 * store the value, show the caption, then notify.
 */
#include "platform/engine/ui/InputField.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphic.h"

namespace eng {
namespace {

// Splits UTF-8 into code points with their byte spans; a bad byte counts as one character.
struct Cp {
    uint32_t value;
    size_t start, length;
};
std::vector<Cp> CodePoints(std::string_view s) {
    std::vector<Cp> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length. Bytes C3 A9: C3 >> 5 is 6, so n = 2;
        // the masks leave 3 and 0x29, and (3 << 6) | 0x29 = 0xE9.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the string is taken one byte at a time, which keeps the
        // reads below in range.
        if (i + n > s.size()) n = 1;
        uint32_t v = n == 1 ? c : (c & (0xFF >> (n + 1)));
        for (size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({v, i, n});
        i += n;
    }
    return out;
}

bool IsDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(uint32_t c) {
    // Code points from 0xC0 up all count as letters, so accented and non-Latin names pass.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0;
}

}  // namespace

void InputField::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake) Refresh();
    // Disabling a field in use ends the edit, so listeners still get onEndEdit.
    if (event == LifecycleEvent::Disable && m_focused) DeactivateInputField();
}

bool InputField::Accepts(uint32_t c, const std::string& current) const {
    // Control characters are refused for all content types; a newline goes on to the rules below,
    // where only the default case can accept it.
    if (c < 0x20 && c != '\n') return false;
    switch (contentType) {
        case InputContentType::IntegerNumber:
            // A minus sign fits only at the front, so the answer depends on the text accepted so
            // far.
            return IsDigit(c) || (c == '-' && current.empty());
        case InputContentType::DecimalNumber:
            return IsDigit(c) || (c == '-' && current.empty()) ||
                   (c == '.' && current.find('.') == std::string::npos);
        case InputContentType::Pin:
            return IsDigit(c);
        case InputContentType::Alphanumeric:
            return IsDigit(c) || IsLetter(c);
        case InputContentType::Name:
            return IsLetter(c) || c == ' ' || c == '\'' || c == '-';
        case InputContentType::EmailAddress:
            return IsDigit(c) || IsLetter(c) ||
                   std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(static_cast<char>(c)) !=
                       std::string_view::npos;
        default:
            return c != '\n' || lineType == InputLineType::MultiLineNewline;
    }
}

// Tests each character against what has been kept, not against the input: as a decimal number
// "1.2.3" becomes "1.23". Refused characters don't use up the limit.
std::string InputField::Filter(std::string_view text) const {
    std::string out;
    int count = 0;
    for (const Cp& cp : CodePoints(text)) {
        if (m_limit > 0 && count >= m_limit) break;
        if (!Accepts(cp.value, out)) continue;
        out.append(text.substr(cp.start, cp.length));
        ++count;
    }
    return out;
}

// The one place that changes m_text. Equal text returns early and raises nothing; the display is
// refreshed before the event, so listeners find it up to date.
void InputField::Apply(std::string text, bool notify) {
    if (text == m_text) return;
    m_text = std::move(text);
    Refresh();
    if (notify) onValueChanged.Raise(m_text);
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) t->text = displayText();
    if (Graphic* p = placeholder.Get()) p->SetEnabled(m_text.empty());
}

void InputField::SetText(std::string_view text) {
    Apply(Filter(text), true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    Apply(Filter(text), false);
}

// A negative limit becomes 0, meaning none. The present text is filtered again, so a lower limit
// can shorten it and raise onValueChanged.
void InputField::SetCharacterLimit(int limit) {
    m_limit = std::max(0, limit);
    SetText(m_text);
}

std::string InputField::displayText() const {
    if (contentType == InputContentType::Password || contentType == InputContentType::Pin)
        return std::string(CodePoints(m_text).size(), '*');
    return m_text;
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || m_focused) return;
    // Set before selecting, because the selection can call OnSelect, which comes back here and
    // must return at once.
    m_focused = true;
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != &gameObject())
        es->SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before the event, so a handler that deactivates the field again doesn't raise
    // onEndEdit twice.
    m_focused = false;
    onEndEdit.Raise(m_text);
}

void InputField::Submit() {
    if (!m_focused && !IsInteractable()) return;
    // A copy, so both events carry the submitted text even if an onSubmit handler clears the
    // field.
    const std::string text = m_text;
    m_focused = false;
    onSubmit.Raise(text);
    onEndEdit.Raise(text);
}

// Works character by character, with a change event for each one that alters the text. True means
// the field could take input, even if the rules refused the characters.
bool InputField::Type(std::string_view characters) {
    if (readOnly || !IsInteractable()) return false;
    ActivateInputField();
    for (const Cp& cp : CodePoints(characters)) {
        if (!m_focused) break;  // a submit ends the typing
        // Handled before Accepts, which would refuse it as a control character. Cutting at the
        // start of the last code point removes all of its bytes.
        if (cp.value == '\b') {
            if (!m_text.empty()) {
                const auto cps = CodePoints(m_text);
                Apply(m_text.substr(0, cps.back().start), true);
            }
            continue;
        }
        if (cp.value == '\n' && lineType != InputLineType::MultiLineNewline) {
            Submit();
            continue;
        }
        // Skips rather than stops, so a later '\b' or '\n' still works: with a limit of 3,
        // "abcd\b" typed into an empty field leaves "ab".
        if (m_limit > 0 && static_cast<int>(CodePoints(m_text).size()) >= m_limit) continue;
        if (!Accepts(cp.value, m_text)) continue;
        Apply(m_text + std::string(characters.substr(cp.start, cp.length)), true);
    }
    return true;
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnSelect() {
    ActivateInputField();
}

void InputField::OnDeselect() {
    DeactivateInputField();
}

// ---------------------------------------------------------------------------------------- Dropdown

void Dropdown::Set(int index, bool notify) {
    const int n = static_cast<int>(options.size());
    // Index 7 of 3 options becomes 2. The empty list needs its own case, as clamp requires a low
    // bound no higher than the high one.
    const int clamped = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    if (clamped == m_value) {
        // The caption is redrawn even for the same value, since the option's text may have
        // changed.
        RefreshShownValue();
        return;
    }
    m_value = clamped;
    RefreshShownValue();
    if (notify) onValueChanged.Raise(m_value);
}

void Dropdown::SetValue(int index) {
    Set(index, true);
}

void Dropdown::SetValueWithoutNotify(int index) {
    Set(index, false);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, {}});
    RefreshShownValue();
}

// Returns the value to 0 without raising onValueChanged.
void Dropdown::ClearOptions() {
    options.clear();
    m_value = 0;
    RefreshShownValue();
}

// The options list is public and may have shrunk below the value; the caption is then blank.
void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.Get())
        t->text = m_value >= 0 && m_value < static_cast<int>(options.size())
                      ? options[static_cast<size_t>(m_value)].text
                      : "";
}

void Dropdown::Show() {
    if (IsInteractable()) m_expanded = true;
}

void Dropdown::Hide() {
    m_expanded = false;
}

// Unlike SetValue, refuses an index out of range instead of clamping it. The list needn't be open,
// and picking the current option closes it without an event.
bool Dropdown::Select(int index) {
    if (!IsInteractable() || index < 0 || index >= static_cast<int>(options.size())) return false;
    SetValue(index);
    Hide();
    return true;
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (m_expanded) {
        Hide();
    } else {
        Show();
    }
}

}  // namespace eng
