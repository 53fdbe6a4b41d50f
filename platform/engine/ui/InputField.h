#pragma once
// Text entry: a limit in characters, content rules (digits only, e-mail, hidden password...),
// focus, and change, end-of-edit and submit events. Drivers type with Type(); the event system
// feeds it the frame's typed text while it has the focus.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ui/Selectable.h"

namespace eng {

class Text;

enum class InputContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin
};
enum class InputLineType { SingleLine, MultiLineSubmit, MultiLineNewline };

class InputField final : public Selectable,
                         public IPointerClickHandler,
                         public ISelectHandler,
                         public IDeselectHandler {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;  // focus lost or submitted
    Event<const std::string&> onSubmit;
    InputContentType contentType = InputContentType::Standard;
    InputLineType lineType = InputLineType::SingleLine;
    bool readOnly = false;
    Ref<Text> textComponent;   // shows displayText()
    Ref<Graphic> placeholder;  // enabled while the text is empty

    const std::string& text() const { return m_text; }
    // Sets the text, cut to the limit and to the content rules; raises onValueChanged on a change.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    int characterLimit() const { return m_limit; }
    void SetCharacterLimit(int limit);  // 0: no limit
    // The text as shown: one '*' per character for passwords and pins.
    std::string displayText() const;

    bool isFocused() const { return m_focused; }
    void ActivateInputField();
    void DeactivateInputField();
    // Types characters as a keyboard would ('\b' erases one, '\n' submits a single line);
    // focuses the field first. False when it can not take text.
    bool Type(std::string_view characters);
    // Submits as the return key does.
    void Submit();

    void OnPointerClick(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    bool Accepts(uint32_t codePoint, const std::string& current) const;
    std::string Filter(std::string_view text) const;
    void Apply(std::string text, bool notify);
    void Refresh();
    std::string m_text;
    int m_limit = 0;
    bool m_focused = false;
};

class Dropdown final : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::string image;
    };
    std::vector<OptionData> options;
    Event<int> onValueChanged;
    Ref<Text> captionText;

    int value() const { return m_value; }
    // Clamped to the options; raises onValueChanged on a change and shows the caption.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const { return m_expanded; }
    // A choice by a driver: the option at `index`, as a click in the open list would pick it.
    bool Select(int index);

    void OnPointerClick(PointerEventData& data) override;

private:
    void Set(int index, bool notify);
    int m_value = 0;
    bool m_expanded = false;
};

}  // namespace eng
