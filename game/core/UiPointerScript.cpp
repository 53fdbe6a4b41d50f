/*
 * Turns taps and text edits into a first-in, first-out queue of input edges. Tap, Fill and Type
 * only append; nothing reaches the device until Feed is called, and each call delivers one entry.
 * Targets are resolved when queued, not when fed.
 */
#include "game/core/UiPointerScript.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"

bool UiPointerScript::Tap(const eng::GameObject& widget) {
    if (!widget.activeInHierarchy()) return false;
    auto* rect = widget.GetComponent<eng::RectTransform>();
    if (!rect) return false;
    // The point is fixed here, so a widget that moves before Feed runs is tapped at its old place.
    const eng::Vector2 point = rect->ScreenRect().center();
    m_queue.push_back({Action::Press, point, {}});
    m_queue.push_back({Action::Release, point, {}});
    return true;
}

bool UiPointerScript::Fill(eng::InputField& field, const std::string& text) {
    // The text is compared first, so a field that already matches queues nothing. Otherwise the
    // tap goes in ahead of the typing to give the field focus. Replacing "abc" with "xy" queues a
    // press, a release, then three backspaces followed by "xy" as one entry.
    if (field.text() == text || !Tap(field.gameObject())) return false;
    // Clear what is there, then type.
    Type(std::string(field.text().size(), '\b') + text);
    return true;
}

void UiPointerScript::Type(const std::string& text) {
    m_queue.push_back({Action::Type, {}, text});
}

bool UiPointerScript::Feed(eng::InputDevice& device, bool touch) {
    if (m_queue.empty()) return false;
    // Moved out before the pop, which destroys the queue's element.
    Action action = std::move(m_queue.front());
    m_queue.pop_front();
    switch (action.kind) {
        case Action::Press:
            if (touch) {
                device.TouchBegin(1, action.point);
            } else {
                // The pointer moves first so that the button goes down on the target.
                device.MouseMoveTo(action.point);
                device.MouseButtonDown(0);
            }
            break;
        case Action::Release:
            // The release must see the same touch value as its press, or the touch or button begun
            // there is not ended.
            if (touch)
                device.TouchEnd(1);
            else
                device.MouseButtonUp(0);
            break;
        case Action::Type:
            device.Type(action.text);
            break;
    }
    return true;
}
