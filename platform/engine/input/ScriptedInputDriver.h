#pragma once
// An input driver for tests: actions scheduled at world frame numbers (1 = the first step).
//
//   auto& script = driver.At(1).Press(KeyCode::W).At(3).Release(KeyCode::W);
//   driver.At(2).TouchBegin(0, {100, 100}).At(4).TouchMove(0, {120, 100}).At(5).TouchEnd(0);
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/input/InputDevice.h"

namespace eng {

class ScriptedInputDriver final : public InputDriver {
public:
    // Following actions happen at `frame`; actions given before any At() happen at the next latch.
    ScriptedInputDriver& At(uint64_t frame);
    ScriptedInputDriver& Press(KeyCode key);
    ScriptedInputDriver& Release(KeyCode key);
    // Down and up within the same frame.
    ScriptedInputDriver& Tap(KeyCode key);
    // Pressed at the current frame, released `frames` frames later.
    ScriptedInputDriver& Hold(KeyCode key, uint64_t frames);
    ScriptedInputDriver& SetAxis(std::string name, float value);
    ScriptedInputDriver& ClearAxis(std::string name);
    ScriptedInputDriver& MoveMouse(Vector2 position);
    ScriptedInputDriver& Scroll(float delta);
    ScriptedInputDriver& TouchBegin(int fingerId, Vector2 position);
    ScriptedInputDriver& TouchMove(int fingerId, Vector2 position);
    ScriptedInputDriver& TouchEnd(int fingerId);
    ScriptedInputDriver& TouchCancel(int fingerId);
    ScriptedInputDriver& Type(std::string text);
    ScriptedInputDriver& SetGyro(Quaternion attitude, Vector3 rotationRate);
    ScriptedInputDriver& Do(std::function<void(InputDevice&)> action);

    void Feed(uint64_t frame, double time, InputDevice& device) override;
    // Frames with actions still to come.
    bool Done() const { return m_actions.empty(); }

private:
    std::multimap<uint64_t, std::function<void(InputDevice&)>> m_actions;
    uint64_t m_frame = 0;  // 0: the next latch
    uint64_t m_lastFed = 0;
};

}  // namespace eng
