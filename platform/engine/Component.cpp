/*
 * Connects a component to its surroundings: identity and transform come from the owning game
 * object, while tasks and timers go to the world's scheduler. A Behaviour passes its Control()
 * with each task or timer, and that pointer later serves as the key for stopping or finding its
 * own. Enabling is split between the stored flag and the world, which handles waking and
 * disabling.
 */
#include "platform/engine/Component.h"

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/World.h"

namespace eng {

// The owner pointer starts as null and is used unchecked, so these accessors cannot be called from
// a constructor.
Transform& Component::transform() const {
    return m_gameObject->transform();
}
World& Component::world() const {
    return m_gameObject->world();
}
const std::string& Component::name() const {
    return m_gameObject->name();
}
const std::string& Component::tag() const {
    return m_gameObject->tag();
}
bool Component::CompareTag(std::string_view tag) const {
    return m_gameObject->CompareTag(tag);
}

void Behaviour::SetEnabled(bool value) {
    if (m_enabled == value) return;
    m_enabled = value;
    GameObject& o = gameObject();
    // During destruction the flag still changes, but the world is not asked to wake or disable
    // anything.
    if (o.IsDestroying() || IsDestroying()) return;
    if (value) {
        // While the world is constructing, only the flag is recorded here.
        if (!world().IsConstructing()) world().WakeComponent(*this);
    } else if (m_live) {
        world().DisableBehaviour(*this);
    }
}

// Differs from enabled(), which can be true while the behaviour is not live.
bool Behaviour::isActiveAndEnabled() const {
    return m_live;
}

TaskHandle Behaviour::StartTask(Task task, std::string name) {
    // The enabled flag is not tested: a disabled behaviour on an active object can still start
    // tasks. A refusal returns an empty handle.
    if (IsDestroying() || gameObject().IsDestroying() || !gameObject().activeInHierarchy()) {
        core::LogError("Task '" + name + "' couldn't be started because the game object '" +
                       gameObject().name() + "' is inactive");
        return {};
    }
    return world().Tasks().Start(std::move(task), Control(), std::move(name));
}

void Behaviour::StopTask(TaskHandle handle) {
    world().Tasks().Stop(handle);
}
void Behaviour::StopTask(std::string_view name) {
    // Limited to this behaviour's tasks; the same name under another owner is unaffected.
    world().Tasks().StopNamed(Control().get(), name);
}
void Behaviour::StopAllTasks() {
    world().Tasks().StopOwned(Control().get());
}
bool Behaviour::IsTaskRunning(TaskHandle handle) const {
    return world().Tasks().IsRunning(handle);
}

void Behaviour::Invoke(std::string name, double delay, std::function<void()> fn) {
    world().Tasks().AddTimer(Control(), std::move(name), delay, 0, false, std::move(fn));
}

void Behaviour::InvokeRepeating(std::string name, double first, double period, std::function<void()> fn) {
    world().Tasks().AddTimer(Control(), std::move(name), first, period, true, std::move(fn));
}

void Behaviour::CancelInvoke(std::string_view name) {
    world().Tasks().CancelTimers(Control().get(), name, false);
}
void Behaviour::CancelInvoke() {
    // The final true selects all of this behaviour's timers, whereas CancelInvoke("") passes false
    // with an empty name.
    world().Tasks().CancelTimers(Control().get(), {}, true);
}
bool Behaviour::IsInvoking(std::string_view name) const {
    return world().Tasks().HasTimer(Control().get(), name, false);
}
bool Behaviour::IsInvoking() const {
    return world().Tasks().HasTimer(Control().get(), {}, true);
}

}  // namespace eng
