/*
 * Turns the events queued on an input device into one snapshot per frame, which game code reads
 * through instance methods or static accessors. At each latch the driver feeds the device, last
 * frame's edges and deltas are cleared, queued events are applied in order, a mobile world mirrors
 * its touches onto the pointer, and axes are smoothed last because they need the final key state.
 * Reads between latches see that snapshot, while axis overrides are looked up live on the device.
 * The static accessors find the current world's system on every call.
 */
#include "platform/engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace eng {
namespace {

// Lands exactly on the target once it is within maxDelta, so a value never overshoots or jitters
// around it: 0.9 toward 1 with a step of 0.3 gives 1, not 1.2.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

InputAxis KeyAxis(std::string name, KeyCode neg, KeyCode pos, KeyCode altNeg, KeyCode altPos) {
    InputAxis a;
    a.name = std::move(name);
    a.negativeButton = neg;
    a.positiveButton = pos;
    a.altNegativeButton = altNeg;
    a.altPositiveButton = altPos;
    return a;
}

// With no negative key the value stays between 0 and 1. A rate of 1000 covers the whole range in
// any step of at least 0.001 s, so a button axis switches in practically one frame.
InputAxis ButtonAxis(std::string name, KeyCode pos, KeyCode altPos) {
    InputAxis a = KeyAxis(std::move(name), KeyCode::None, pos, KeyCode::None, altPos);
    a.gravity = 1000;
    a.sensitivity = 1000;
    a.snap = false;
    return a;
}

// Sensitivity scales pixels directly, so a 20 pixel move reads as 2; the result is neither clamped
// to 1 nor smoothed. A dead zone of 0 lets the smallest movement through.
InputAxis MouseAxis(std::string name, int axis) {
    InputAxis a;
    a.name = std::move(name);
    a.type = InputAxisType::MouseMovement;
    a.mouseAxis = axis;
    a.sensitivity = 0.1f;
    a.gravity = 0;
    a.dead = 0;
    a.snap = false;
    return a;
}

}  // namespace

// The key arrays get one slot per key code here and are never resized, and whether the world is a
// touch device is decided once, at construction.
Input::Input(World& world)
    : m_world(world),
      m_touchDevice(world.IsMobile()),
      m_held(kKeyCodeCount, 0),
      m_down(kKeyCodeCount, 0),
      m_up(kKeyCodeCount, 0) {
    SetAxes(DefaultAxes());
}

Input::~Input() = default;

Input& Input::Of(World& world) {
    return world.GetOrAddSystem<Input>(world);
}

// Unlike Of, this never creates the system, so a plain read has no side effect on the world;
// callers must handle null.
Input* Input::Current() {
    World* w = World::CurrentOrNull();
    return w ? w->GetSystem<Input>() : nullptr;
}

// Fire1 also answers to touches, because a mobile world holds Mouse0 while a finger is down.
std::vector<InputAxis> Input::DefaultAxes() {
    std::vector<InputAxis> axes;
    axes.push_back(KeyAxis("Horizontal", KeyCode::A, KeyCode::D, KeyCode::LeftArrow, KeyCode::RightArrow));
    axes.push_back(KeyAxis("Vertical", KeyCode::S, KeyCode::W, KeyCode::DownArrow, KeyCode::UpArrow));
    axes.push_back(ButtonAxis("Fire1", KeyCode::Mouse0, KeyCode::LeftControl));
    axes.push_back(ButtonAxis("Fire2", KeyCode::Mouse1, KeyCode::LeftAlt));
    axes.push_back(ButtonAxis("Fire3", KeyCode::Mouse2, KeyCode::LeftShift));
    axes.push_back(ButtonAxis("Jump", KeyCode::Space, KeyCode::None));
    axes.push_back(ButtonAxis("Submit", KeyCode::Return, KeyCode::KeypadEnter));
    axes.push_back(ButtonAxis("Cancel", KeyCode::Escape, KeyCode::None));
    axes.push_back(MouseAxis("Mouse X", 0));
    axes.push_back(MouseAxis("Mouse Y", 1));
    axes.push_back(MouseAxis("Mouse ScrollWheel", 2));
    return axes;
}

// Both vectors must keep the same length, since UpdateAxes and Axis index them together. Smoothing
// restarts from 0 even for keys that are held at this moment.
void Input::SetAxes(std::vector<InputAxis> axes) {
    m_axes = std::move(axes);
    m_axisValues.assign(m_axes.size(), 0.0f);
}

void Input::OnLatchInput() {
    const TimeState& time = m_world.Time();
    const double now = time.unscaledTime;
    // The driver runs before the queues are taken, so what it feeds counts for this frame. Without
    // a driver, events pushed straight into the device are still picked up below.
    if (m_driver) m_driver->Feed(time.frameCount, now, m_device);

    std::fill(m_down.begin(), m_down.end(), 0);
    std::fill(m_up.begin(), m_up.end(), 0);
    m_mouseDelta = {};
    m_scroll = {};
    m_inputString = m_device.TakeTyped();

    // Touches listed as ended or cancelled last frame are gone now.
    std::erase_if(m_touchRecords, [](const TouchRecord& r) {
        return r.touch.phase == TouchPhase::Ended || r.touch.phase == TouchPhase::Canceled;
    });
    // Surviving touches start the frame as stationary with no movement; events applied afterwards
    // can raise them to moved or ended. An end held back from the began frame is delivered here,
    // and its record is erased at the next latch.
    for (auto& r : m_touchRecords) {
        r.touch.deltaPosition = {};
        r.movedThisFrame = false;
        if (r.endPending || r.cancelPending) {
            r.touch.phase = r.cancelPending ? TouchPhase::Canceled : TouchPhase::Ended;
            r.touch.deltaTime = now - r.lastChange;
            r.lastChange = now;
        } else {
            r.touch.phase = TouchPhase::Stationary;
        }
    }

    // Taking the events empties the queue, so each one is applied once.
    for (const auto& e : m_device.TakeEvents()) ApplyEvent(e, now);

    // A touch device drives the pointer from its first finger, as phones do.
    if (m_touchDevice) {
        const size_t mouse0 = static_cast<size_t>(KeyCode::Mouse0);
        const bool hasTouch = !m_touchRecords.empty();
        // The first record leads the pointer. A first touch at (100, 50) with the pointer at (0,
        // 0) gives a delta of (100, 50). With no touches left, the pointer stays where it last
        // was.
        if (hasTouch) {
            const Vector2 p = m_touchRecords.front().touch.position;
            m_mouseDelta = p - m_mousePosition;
            m_mousePosition = p;
        }
        // Any live finger holds Mouse0, so lifting one of two fingers gives no release. The edges
        // compare against the previous held value and must be set before it is overwritten.
        const bool down =
            hasTouch && std::any_of(m_touchRecords.begin(), m_touchRecords.end(), [](auto& r) {
                return r.touch.phase != TouchPhase::Ended && r.touch.phase != TouchPhase::Canceled;
            });
        if (down && !m_held[mouse0]) m_down[mouse0] = 1;
        if (!down && m_held[mouse0]) m_up[mouse0] = 1;
        m_held[mouse0] = down;
        // Sensor values are copied only while enabled; switching the gyroscope off leaves the last
        // reading in place.
        if (m_gyro.enabled) {
            m_gyro.attitude = m_device.Attitude();
            m_gyro.rotationRate = m_device.RotationRate();
        }
    }

    // The public list is a copy without the bookkeeping flags. It includes touches that ended this
    // frame, so callers get to see the end once.
    m_touches.clear();
    for (const auto& r : m_touchRecords) m_touches.push_back(r.touch);

    // Computed after the touch handling so that a finger on the screen counts as a key.
    m_anyHeld = std::any_of(m_held.begin(), m_held.end(), [](uint8_t v) { return v != 0; });
    m_anyDown = std::any_of(m_down.begin(), m_down.end(), [](uint8_t v) { return v != 0; });
    UpdateAxes(time.unscaledDeltaTime);
}

// Applies one event to the frame being built. Edges and deltas accumulate: a key pressed and
// released between two latches sets both its down and up flags, yet is not held afterwards.
void Input::ApplyEvent(const InputDevice::Event& e, double now) {
    using K = InputDevice::EventKind;
    const bool touchEvent = e.kind == K::TouchBegin || e.kind == K::TouchMove || e.kind == K::TouchEnd ||
                            e.kind == K::TouchCancel;
    if (touchEvent && !m_touchDevice) return;  // a desktop world has no touch screen
    // Finds only live touches, so a finger id can be reused at once. Begin, end and begin of
    // finger 1 in one frame make two records; at the next latch the first becomes ended and the
    // second stationary.
    auto find = [&](int id) {
        return std::find_if(m_touchRecords.begin(), m_touchRecords.end(), [&](const TouchRecord& r) {
            return r.touch.fingerId == id && !r.endPending && !r.cancelPending &&
                   r.touch.phase != TouchPhase::Ended && r.touch.phase != TouchPhase::Canceled;
        });
    };
    switch (e.kind) {
        case K::KeyDown: {
            const auto i = static_cast<size_t>(e.key);
            if (e.key == KeyCode::None || i >= m_held.size()) return;
            // Only a change from up to down is an edge, so repeated key-down events while the key
            // is held do not trigger it again.
            if (!m_held[i]) m_down[i] = 1;
            m_held[i] = 1;
            return;
        }
        case K::KeyUp: {
            const auto i = static_cast<size_t>(e.key);
            if (e.key == KeyCode::None || i >= m_held.size()) return;
            if (m_held[i]) m_up[i] = 1;
            m_held[i] = 0;
            return;
        }
        case K::MouseMoveTo:
            // The delta is taken from the old position and must be added before that is replaced.
            // Moves from 10 to 15 and then to 12 sum to 2.
            m_mouseDelta += e.value - m_mousePosition;
            m_mousePosition = e.value;
            return;
        case K::MouseMoveBy:
            m_mouseDelta += e.value;
            m_mousePosition += e.value;
            return;
        case K::Scroll:
            m_scroll += e.value;
            return;
        case K::TouchBegin: {
            auto it = find(e.fingerId);
            if (it != m_touchRecords.end()) {
                core::LogWarning("Touch " + std::to_string(e.fingerId) +
                                 " began while down; taken as a move");
                // Replaying the event as a move keeps one live record per finger and preserves the
                // position where it first went down.
                InputDevice::Event move = e;
                move.kind = K::TouchMove;
                ApplyEvent(move, now);
                return;
            }
            TouchRecord r;
            r.touch.fingerId = e.fingerId;
            r.touch.position = r.touch.rawPosition = e.value;
            r.touch.phase = TouchPhase::Began;
            r.lastChange = now;
            m_touchRecords.push_back(r);
            return;
        }
        case K::TouchMove:
        case K::TouchEnd:
        case K::TouchCancel: {
            auto it = find(e.fingerId);
            if (it == m_touchRecords.end()) {
                core::LogWarning("Touch " + std::to_string(e.fingerId) + " is not down; event ignored");
                return;
            }
            Touch& t = it->touch;
            if (e.kind == K::TouchMove) {
                if (e.value == t.position) return;
                t.deltaPosition += e.value - t.position;
                t.position = e.value;
                // A touch that begins and moves in the same frame stays listed as began, otherwise
                // readers would miss its start; the movement still shows in deltaPosition.
                if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
            } else if (t.phase == TouchPhase::Began) {
                // Keep the began frame visible; the end is listed on the next frame.
                (e.kind == K::TouchEnd ? it->endPending : it->cancelPending) = true;
                // Returning before the times are updated leaves lastChange at the start of the
                // touch, so the deferred end measures its deltaTime from there.
                return;
            } else {
                t.phase = e.kind == K::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
            }
            t.deltaTime = now - it->lastChange;
            it->lastChange = now;
            return;
        }
    }
}

// Gives the unsmoothed value. Opposite keys held together cancel to 0, and a main and alternative
// key for the same direction still count as 1.
float Input::AxisTarget(const InputAxis& a) const {
    float v = 0;
    if (a.type == InputAxisType::MouseMovement) {
        const float raw = a.mouseAxis == 0 ? m_mouseDelta.x : a.mouseAxis == 1 ? m_mouseDelta.y : m_scroll.y;
        v = raw * a.sensitivity;
    } else {
        if (Held(a.positiveButton) || Held(a.altPositiveButton)) v += 1;
        if (Held(a.negativeButton) || Held(a.altNegativeButton)) v -= 1;
    }
    return a.invert ? -v : v;
}

// Key axes move at sensitivity units per second toward a held direction and fall back at gravity.
// With a sensitivity of 3 and a step of 0.1 s, a fresh press reads 0.3, then 0.6. Unscaled time
// drives this.
void Input::UpdateAxes(double dt) {
    const float step = static_cast<float>(dt);
    for (size_t i = 0; i < m_axes.size(); ++i) {
        const InputAxis& a = m_axes[i];
        float& value = m_axisValues[i];
        const float target = AxisTarget(a);
        if (a.type == InputAxisType::MouseMovement) {
            value = target;
            continue;
        }
        if (target != 0) {
            // A negative product means the old value points the other way. With 0.6 and a target
            // of -1, snapping gives 0 and then -0.3 at that same rate; without it the value would
            // only drop to 0.3.
            if (a.snap && value * target < 0) value = 0;
            value = MoveTowards(value, target, a.sensitivity * step);
        } else {
            value = MoveTowards(value, 0, a.gravity * step);
        }
    }
}

bool Input::HasAxis(std::string_view name) const {
    return std::any_of(m_axes.begin(), m_axes.end(), [&](const InputAxis& a) { return a.name == name; });
}

// An override wins outright: it skips the dead zone and works even for a name that is not in the
// axis table. Otherwise the value largest in magnitude among same-named axes is returned, the
// earlier one on a tie.
float Input::Axis(std::string_view name) const {
    if (auto it = m_device.AxisOverrides().find(std::string(name)); it != m_device.AxisOverrides().end())
        return it->second;
    float best = 0;
    bool found = false;
    for (size_t i = 0; i < m_axes.size(); ++i) {
        if (m_axes[i].name != name) continue;
        found = true;
        float v = m_axisValues[i];
        // The dead zone hides small values from the reader only; the stored value keeps moving.
        if (std::fabs(v) < m_axes[i].dead) v = 0;
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    if (!found) ReportUnknownAxis(name);
    return best;
}

// Recomputes the target from the current keys and deltas, so neither smoothing nor the dead zone
// applies. Overrides win here too.
float Input::AxisRaw(std::string_view name) const {
    if (auto it = m_device.AxisOverrides().find(std::string(name)); it != m_device.AxisOverrides().end())
        return it->second;
    float best = 0;
    bool found = false;
    for (const auto& a : m_axes) {
        if (a.name != name) continue;
        found = true;
        const float t = AxisTarget(a);
        if (std::fabs(t) > std::fabs(best)) best = t;
    }
    if (!found) ReportUnknownAxis(name);
    return best;
}

// Axes tend to be polled every frame, so each unknown name is remembered and logged once to keep
// the log readable.
void Input::ReportUnknownAxis(std::string_view name) const {
    if (std::find(m_unknownAxes.begin(), m_unknownAxes.end(), name) != m_unknownAxes.end()) return;
    m_unknownAxes.emplace_back(name);
    core::LogError("Input axis '" + std::string(name) + "' is not set up");
}

// Looks at positive keys only and ignores axis overrides. An unknown name reads as false without a
// log entry.
bool Input::Button(std::string_view name) const {
    for (const auto& a : m_axes)
        if (a.name == name && (Held(a.positiveButton) || Held(a.altPositiveButton))) return true;
    return false;
}

bool Input::ButtonDown(std::string_view name) const {
    for (const auto& a : m_axes)
        if (a.name == name && (KeyDown(a.positiveButton) || KeyDown(a.altPositiveButton))) return true;
    return false;
}

// A release counts only when nothing bound to the name is still held: letting go of Mouse0 while
// LeftControl is down gives no Fire1 release.
bool Input::ButtonUp(std::string_view name) const {
    for (const auto& a : m_axes)
        if (a.name == name && (KeyUp(a.positiveButton) || KeyUp(a.altPositiveButton)) && !Button(name))
            return true;
    return false;
}

// ------------------------------------------------------------------------------ static accessors

bool Input::GetKey(KeyCode key) {
    Input* in = Current();
    return in && in->Key(key);
}
bool Input::GetKeyDown(KeyCode key) {
    Input* in = Current();
    return in && in->KeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    Input* in = Current();
    return in && in->KeyUp(key);
}
// An unknown name maps to KeyCode::None, whose flag ApplyEvent never sets, so it reads as not
// pressed.
bool Input::GetKey(std::string_view name) {
    return GetKey(KeyCodeFromName(name));
}
bool Input::GetKeyDown(std::string_view name) {
    return GetKeyDown(KeyCodeFromName(name));
}
bool Input::GetKeyUp(std::string_view name) {
    return GetKeyUp(KeyCodeFromName(name));
}
bool Input::GetButton(std::string_view name) {
    Input* in = Current();
    return in && in->Button(name);
}
bool Input::GetButtonDown(std::string_view name) {
    Input* in = Current();
    return in && in->ButtonDown(name);
}
bool Input::GetButtonUp(std::string_view name) {
    Input* in = Current();
    return in && in->ButtonUp(name);
}
float Input::GetAxis(std::string_view name) {
    Input* in = Current();
    return in ? in->Axis(name) : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
    Input* in = Current();
    return in ? in->AxisRaw(name) : 0.0f;
}
bool Input::GetMouseButton(int button) {
    return GetKey(MouseButtonKey(button));
}
bool Input::GetMouseButtonDown(int button) {
    return GetKeyDown(MouseButtonKey(button));
}
bool Input::GetMouseButtonUp(int button) {
    return GetKeyUp(MouseButtonKey(button));
}
Vector3 Input::mousePosition() {
    Input* in = Current();
    return in ? in->MousePosition() : Vector3{};
}
Vector2 Input::mouseScrollDelta() {
    Input* in = Current();
    return in ? in->MouseScrollDelta() : Vector2{};
}
int Input::touchCount() {
    Input* in = Current();
    return in ? static_cast<int>(in->Touches().size()) : 0;
}
Touch Input::GetTouch(int index) {
    Input* in = Current();
    // A missing input system takes this path as well. The default touch has phase Began and finger
    // 0, so callers should check touchCount rather than inspect the result.
    if (!in || index < 0 || index >= static_cast<int>(in->Touches().size())) {
        core::LogError("Touch index " + std::to_string(index) + " out of range");
        return {};
    }
    return in->Touches()[static_cast<size_t>(index)];
}
std::vector<Touch> Input::touches() {
    Input* in = Current();
    return in ? in->Touches() : std::vector<Touch>{};
}
// Asks the world directly, so the answer is right even before an input system is installed.
bool Input::touchSupported() {
    World* w = World::CurrentOrNull();
    return w && w->IsMobile();
}
bool Input::anyKey() {
    Input* in = Current();
    return in && in->AnyKey();
}
bool Input::anyKeyDown() {
    Input* in = Current();
    return in && in->AnyKeyDown();
}
std::string Input::inputString() {
    Input* in = Current();
    return in ? in->InputString() : std::string{};
}
// Returns a reference into the system so callers can enable the sensor, which is why it creates
// the system instead of tolerating its absence.
Gyroscope& Input::gyro() {
    return Of(World::Current()).Gyro();
}

// With a world present this installs the input system if it is missing, unlike the key and axis
// reads.
CursorLockMode Cursor::lockState() {
    World* w = World::CurrentOrNull();
    if (!w) return CursorLockMode::None;
    return Input::Of(*w).LockState();
}
// On a touch device the mode is stored, but lockState goes on reporting Locked.
void Cursor::SetLockState(CursorLockMode mode) {
    Input::Of(World::Current()).SetLockState(mode);
}
// Without a world the cursor counts as visible, matching the default of a new desktop input
// system.
bool Cursor::visible() {
    World* w = World::CurrentOrNull();
    return !w || Input::Of(*w).CursorVisible();
}
void Cursor::SetVisible(bool visible) {
    Input::Of(World::Current()).SetCursorVisible(visible);
}

}  // namespace eng
