#pragma once
// A world's input: keys, named buttons and axes, mouse, touches, gyroscope, cursor.
// Input::Of(world) is the world's system (install it when the world is made, not from inside another
// system's callback); the static accessors read the current world and return neutral values when it
// has no input system.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/World.h"
#include "platform/engine/input/InputDevice.h"
#include "platform/engine/input/KeyCode.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 rawPosition;    // where the finger went down
    Vector2 deltaPosition;  // movement since the last frame
    double deltaTime = 0;   // time since the last change
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

enum class InputAxisType { KeyOrMouseButton, MouseMovement };

// One named axis or button; several definitions may share a name (the strongest value wins).
struct InputAxis {
    std::string name;
    InputAxisType type = InputAxisType::KeyOrMouseButton;
    KeyCode negativeButton = KeyCode::None;
    KeyCode positiveButton = KeyCode::None;
    KeyCode altNegativeButton = KeyCode::None;
    KeyCode altPositiveButton = KeyCode::None;
    float gravity = 3;  // units per second back to 0 with no key held
    float dead = 0.001f;
    float sensitivity = 3;  // units per second toward the target (mouse: pixels to units)
    bool snap = true;       // an opposite key jumps to 0 first
    bool invert = false;
    int mouseAxis = 0;  // MouseMovement: 0 x, 1 y, 2 scroll wheel
};

struct Gyroscope {
    bool enabled = false;
    Quaternion attitude = Quaternion::identity;
    Vector3 rotationRate{};
};

enum class CursorLockMode { None, Locked, Confined };

class Input final : public WorldSystem {
public:
    explicit Input(World& world);
    ~Input() override;

    // The world's input system, created on first use.
    static Input& Of(World& world);
    static Input* Find(World& world) { return world.GetSystem<Input>(); }

    void SetDriver(std::unique_ptr<InputDriver> driver) { m_driver = std::move(driver); }
    InputDriver* Driver() const { return m_driver.get(); }
    InputDevice& Device() { return m_device; }
    // Replaces the axis table (the default one has Horizontal, Vertical, Fire1-3, Jump, Submit,
    // Cancel, Mouse X, Mouse Y and Mouse ScrollWheel).
    void SetAxes(std::vector<InputAxis> axes);
    const std::vector<InputAxis>& Axes() const { return m_axes; }
    static std::vector<InputAxis> DefaultAxes();

    void OnLatchInput() override;

    // --- this world's state
    bool Key(KeyCode key) const { return Held(key); }
    bool KeyDown(KeyCode key) const { return Flag(m_down, key); }
    bool KeyUp(KeyCode key) const { return Flag(m_up, key); }
    float Axis(std::string_view name) const;
    float AxisRaw(std::string_view name) const;
    bool Button(std::string_view name) const;
    bool ButtonDown(std::string_view name) const;
    bool ButtonUp(std::string_view name) const;
    bool HasAxis(std::string_view name) const;
    Vector3 MousePosition() const { return {m_mousePosition.x, m_mousePosition.y, 0}; }
    Vector2 MouseDelta() const { return m_mouseDelta; }
    Vector2 MouseScrollDelta() const { return m_scroll; }
    const std::vector<Touch>& Touches() const { return m_touches; }
    bool AnyKey() const { return m_anyHeld; }
    bool AnyKeyDown() const { return m_anyDown; }
    const std::string& InputString() const { return m_inputString; }
    Gyroscope& Gyro() { return m_gyro; }
    bool TouchSupported() const { return m_touchDevice; }
    CursorLockMode LockState() const { return m_touchDevice ? CursorLockMode::Locked : m_lockState; }
    void SetLockState(CursorLockMode mode) { m_lockState = mode; }
    bool CursorVisible() const { return !m_touchDevice && m_cursorVisible; }
    void SetCursorVisible(bool visible) { m_cursorVisible = visible; }

    // --- the current world's state (neutral when it has no input)
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static int touchCount();
    static Touch GetTouch(int index);  // an index out of range logs an error and gives a default touch
    static std::vector<Touch> touches();
    static bool touchSupported();
    static bool anyKey();
    static bool anyKeyDown();
    static std::string inputString();
    static Gyroscope& gyro();

private:
    struct TouchRecord {
        Touch touch;
        bool movedThisFrame = false;
        bool endPending = false;  // ended in the frame it began: listed as ended next frame
        bool cancelPending = false;
        double lastChange = 0;
    };
    static Input* Current();
    bool Held(KeyCode key) const { return Flag(m_held, key); }
    static bool Flag(const std::vector<uint8_t>& v, KeyCode key) {
        const auto i = static_cast<size_t>(key);
        return i < v.size() && v[i];
    }
    void ApplyEvent(const InputDevice::Event& e, double now);
    void UpdateAxes(double dt);
    float AxisTarget(const InputAxis& axis) const;
    void ReportUnknownAxis(std::string_view name) const;

    World& m_world;
    bool m_touchDevice;
    std::unique_ptr<InputDriver> m_driver;
    InputDevice m_device;
    std::vector<InputAxis> m_axes;
    std::vector<float> m_axisValues;  // smoothed, parallel to m_axes
    std::vector<uint8_t> m_held, m_down, m_up;
    bool m_anyHeld = false, m_anyDown = false;
    Vector2 m_mousePosition, m_mouseDelta, m_scroll;
    std::vector<TouchRecord> m_touchRecords;
    std::vector<Touch> m_touches;
    std::string m_inputString;
    Gyroscope m_gyro;
    CursorLockMode m_lockState = CursorLockMode::None;
    bool m_cursorVisible = true;
    mutable std::vector<std::string> m_unknownAxes;  // reported once each
};

// The cursor of the current world (a touch device reports it locked and hidden).
struct Cursor {
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    static bool visible();
    static void SetVisible(bool visible);
};

}  // namespace eng
