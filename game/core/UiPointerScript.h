#pragma once
// What a finger or a mouse and a keyboard do to a screen, queued by an autopilot and fed to the
// input device one edge per frame: a tap is a press and a release at the widget's place on the
// screen (a touch on a touch device, the left button otherwise); typing goes to the focused field.
#include <deque>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/input/InputDevice.h"

namespace eng {
class GameObject;
class InputField;
}  // namespace eng

class UiPointerScript {
public:
    // Queues a tap on the centre of the widget's rectangle; false when it is not on the screen.
    bool Tap(const eng::GameObject& widget);
    // Taps the field and replaces its text; false when it already holds the text or is not shown.
    bool Fill(eng::InputField& field, const std::string& text);
    void Type(const std::string& text);
    bool Busy() const { return !m_queue.empty(); }
    // Feeds the next queued edge; false when nothing was queued.
    bool Feed(eng::InputDevice& device, bool touch);

private:
    struct Action {
        enum Kind { Press, Release, Type } kind;
        eng::Vector2 point{};
        std::string text;
    };
    std::deque<Action> m_queue;
};
