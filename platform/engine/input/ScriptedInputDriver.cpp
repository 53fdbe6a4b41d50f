/*
 * Queues input actions by frame number and plays them into an InputDevice when Feed reaches their
 * frame. The chained calls wrap their device calls in a function and hand it to Do, which files it
 * under the frame last set by At; Hold also files a release for later. Feed removes what it runs,
 * so each action happens once and Done turns true when the queue is empty.
 */
#include "platform/engine/input/ScriptedInputDriver.h"

namespace eng {

ScriptedInputDriver& ScriptedInputDriver::At(uint64_t frame) {
    m_frame = frame;
    return *this;
}

ScriptedInputDriver& ScriptedInputDriver::Do(std::function<void(InputDevice&)> action) {
    // A multimap keeps equal keys in insertion order, so actions given for one frame run in the
    // order they were written.
    m_actions.emplace(m_frame, std::move(action));
    return *this;
}

ScriptedInputDriver& ScriptedInputDriver::Press(KeyCode key) {
    return Do([key](InputDevice& d) { d.KeyDown(key); });
}
ScriptedInputDriver& ScriptedInputDriver::Release(KeyCode key) {
    return Do([key](InputDevice& d) { d.KeyUp(key); });
}
ScriptedInputDriver& ScriptedInputDriver::Tap(KeyCode key) {
    return Do([key](InputDevice& d) {
        d.KeyDown(key);
        d.KeyUp(key);
    });
}
ScriptedInputDriver& ScriptedInputDriver::Hold(KeyCode key, uint64_t frames) {
    Press(key);
    const uint64_t start = m_frame;
    // Relative to the next latch when no frame was given: resolved when that latch comes.
    if (start == 0) {
        // The captured this means the driver must stay at its address until the action runs. Feed
        // sets m_lastFed before running actions: Hold(key, 3) first fed at frame 5 presses at 5
        // and releases at 8.
        return Do([this, key, frames](InputDevice&) {
            m_actions.emplace(m_lastFed + frames, [key](InputDevice& d) { d.KeyUp(key); });
        });
    }
    m_actions.emplace(start + frames, [key](InputDevice& d) { d.KeyUp(key); });
    return *this;
}
ScriptedInputDriver& ScriptedInputDriver::SetAxis(std::string name, float value) {
    return Do([name = std::move(name), value](InputDevice& d) { d.SetAxis(name, value); });
}
ScriptedInputDriver& ScriptedInputDriver::ClearAxis(std::string name) {
    return Do([name = std::move(name)](InputDevice& d) { d.ClearAxis(name); });
}
ScriptedInputDriver& ScriptedInputDriver::MoveMouse(Vector2 position) {
    return Do([position](InputDevice& d) { d.MouseMoveTo(position); });
}
ScriptedInputDriver& ScriptedInputDriver::Scroll(float delta) {
    return Do([delta](InputDevice& d) { d.Scroll({0, delta}); });
}
ScriptedInputDriver& ScriptedInputDriver::TouchBegin(int fingerId, Vector2 position) {
    return Do([=](InputDevice& d) { d.TouchBegin(fingerId, position); });
}
ScriptedInputDriver& ScriptedInputDriver::TouchMove(int fingerId, Vector2 position) {
    return Do([=](InputDevice& d) { d.TouchMove(fingerId, position); });
}
ScriptedInputDriver& ScriptedInputDriver::TouchEnd(int fingerId) {
    return Do([=](InputDevice& d) { d.TouchEnd(fingerId); });
}
ScriptedInputDriver& ScriptedInputDriver::TouchCancel(int fingerId) {
    return Do([=](InputDevice& d) { d.TouchCancel(fingerId); });
}
ScriptedInputDriver& ScriptedInputDriver::Type(std::string text) {
    return Do([text = std::move(text)](InputDevice& d) { d.Type(text); });
}
ScriptedInputDriver& ScriptedInputDriver::SetGyro(Quaternion attitude, Vector3 rotationRate) {
    return Do([=](InputDevice& d) { d.SetGyro(attitude, rotationRate); });
}

void ScriptedInputDriver::Feed(uint64_t frame, double time, InputDevice& device) {
    m_lastFed = frame;
    // Actions scheduled for the next latch (0) or any frame up to this one, in the order given.
    while (!m_actions.empty() && m_actions.begin()->first <= frame) {
        // Taken out before it runs, because the action may add to the map. The loop then looks at
        // the front again, so something added for this frame or earlier still runs in this call.
        auto node = m_actions.extract(m_actions.begin());
        node.mapped()(device);
    }
}

}  // namespace eng
