#pragma once
// What a driver tells a world's input between two latches: key and button edges, pointer and
// touch movement, typed text, sensor readings and virtual axis values. The world's Input turns
// these into the frame's state at the next latch, in the order they were given.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/input/KeyCode.h"

namespace eng {

class InputDevice {
public:
    enum class EventKind {
        KeyDown,
        KeyUp,
        MouseMoveTo,
        MouseMoveBy,
        Scroll,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel
    };
    struct Event {
        EventKind kind;
        KeyCode key = KeyCode::None;
        int fingerId = 0;
        Vector2 value;
    };

    void KeyDown(KeyCode key) { m_events.push_back({EventKind::KeyDown, key}); }
    void KeyUp(KeyCode key) { m_events.push_back({EventKind::KeyUp, key}); }
    void MouseButtonDown(int button) { KeyDown(MouseButtonKey(button)); }
    void MouseButtonUp(int button) { KeyUp(MouseButtonKey(button)); }
    // Pointer position in screen pixels, (0,0) at the lower-left corner.
    void MouseMoveTo(Vector2 position) {
        m_events.push_back({EventKind::MouseMoveTo, KeyCode::None, 0, position});
    }
    void MouseMoveBy(Vector2 delta) { m_events.push_back({EventKind::MouseMoveBy, KeyCode::None, 0, delta}); }
    void Scroll(Vector2 delta) { m_events.push_back({EventKind::Scroll, KeyCode::None, 0, delta}); }
    void TouchBegin(int fingerId, Vector2 position) {
        m_events.push_back({EventKind::TouchBegin, KeyCode::None, fingerId, position});
    }
    void TouchMove(int fingerId, Vector2 position) {
        m_events.push_back({EventKind::TouchMove, KeyCode::None, fingerId, position});
    }
    void TouchEnd(int fingerId) { m_events.push_back({EventKind::TouchEnd, KeyCode::None, fingerId}); }
    void TouchCancel(int fingerId) { m_events.push_back({EventKind::TouchCancel, KeyCode::None, fingerId}); }
    // Characters typed since the last latch ('\b' erases one, '\n' submits).
    void Type(std::string_view text) { m_typed.append(text); }
    // A virtual axis value (a stick, the autopilot) that stays until cleared; wins over keys.
    void SetAxis(const std::string& name, float value) { m_axisOverrides[name] = value; }
    void ClearAxis(const std::string& name) { m_axisOverrides.erase(name); }
    void SetGyro(Quaternion attitude, Vector3 rotationRate) {
        m_attitude = attitude;
        m_rotationRate = rotationRate;
    }

    // --- read by Input at the latch
    std::vector<Event> TakeEvents() { return std::exchange(m_events, {}); }
    std::string TakeTyped() { return std::exchange(m_typed, {}); }
    const std::unordered_map<std::string, float>& AxisOverrides() const { return m_axisOverrides; }
    Quaternion Attitude() const { return m_attitude; }
    Vector3 RotationRate() const { return m_rotationRate; }

private:
    std::vector<Event> m_events;
    std::string m_typed;
    std::unordered_map<std::string, float> m_axisOverrides;
    Quaternion m_attitude = Quaternion::identity;
    Vector3 m_rotationRate{};
};

// Feeds a world's device once per frame, just before the latch: a test script, the autopilot, a window.
class InputDriver {
public:
    virtual ~InputDriver() = default;
    // `frame` is the world's frame count of the frame being latched (1 for the first step).
    virtual void Feed(uint64_t frame, double time, InputDevice& device) = 0;
};

}  // namespace eng
